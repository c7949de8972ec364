#!/usr/bin/env python3
"""Checks that the code's dependencies run one way, up the layer list of src/CMakeLists.txt.

Every file under src/ belongs to the deepest layer folder that holds it. A C++ `#include "x/y.h"`
of src/, a QML `import TarvoltMesh...`, a `qrc:/TarvoltMesh/<Module>/` path in C++ or QML (a file
of that module, loaded by its address) and a library named in a layer's link list must belong to
the file's own layer or one listed before it. Prints each upward one and fails when there is any.

Usage: layer_order_check.py <source root>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
IMPORT = re.compile(r'^\s*import\s+(TarvoltMesh(?:\.[A-Za-z]+)*)\b', re.M)
# The module folder of a resource path: qrc:/TarvoltMesh/Nodes/NodeFilterSheet.qml is a file of
# TarvoltMesh.Nodes, qrc:/TarvoltMesh/MeshApp.qml one of TarvoltMesh.
RESOURCE = re.compile(r'qrc:/(TarvoltMesh(?:/[A-Za-z]+)*)/[A-Za-z]')
URI = re.compile(r'\bURI\s+(TarvoltMesh(?:\.[A-Za-z]+)*)')
LIBRARY = re.compile(r'\b(?:tarvolt_add_library|add_library)\(\s*(tm_\w+|app)\b')
LINKS = re.compile(r'(?:\bLIBS\b|target_link_libraries\(\s*[\w:]+)([^)]*)', re.S)
TARGET = re.compile(r'\btm_\w+\b')
MODULE_IMPORTS = re.compile(r'^\s*(?:IMPORTS|DEPENDENCIES)\s+([^\n]*)', re.M)


def layers_of(src):
    text = (src / 'CMakeLists.txt').read_text(encoding='utf-8')
    body = re.search(r'set\(TARVOLT_LAYERS\s+([^)]*)\)', text)
    if not body:
        sys.exit('src/CMakeLists.txt: no TARVOLT_LAYERS list')
    return [word for word in body.group(1).split() if not word.startswith('#')]


def layer_of(path, order):
    """The deepest listed layer folder holding `path` (relative to src/, with '/'); None outside."""
    best = None
    for layer in order:
        if path == layer or path.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else 'src').resolve()
    order = layers_of(src)
    rank = {layer: i for i, layer in enumerate(order)}

    modules = {}  # QML module -> layer
    targets = {}  # library target -> layer
    for cmake in src.rglob('CMakeLists.txt'):
        layer = layer_of(cmake.parent.relative_to(src).as_posix(), order)
        if layer is None:
            continue
        text = cmake.read_text(encoding='utf-8')
        for uri in URI.findall(text):
            modules[uri] = layer
        for target in LIBRARY.findall(text):
            targets.setdefault(target, layer)

    upward = []

    def check_module(file, line, own, module):
        if module not in modules:
            upward.append(f'{file}:{line}: import {module}: no layer builds this module')
        else:
            check(file, line, own, modules[module], f'import {module}')

    def module_of_resource(folder):
        """The module whose files stand in a resource folder: the longest module named by it. The
        root module owns only the files right in its folder, not its subfolders (fonts, pictures
        of the lower layers)."""
        parts = folder.split('/')
        if len(parts) == 1:
            return folder if folder in modules else None
        for end in range(len(parts), 1, -1):
            module = '.'.join(parts[:end])
            if module in modules:
                return module
        return None

    def check(file, line, own, used, what):
        if used is not None and rank[used] > rank[own]:
            upward.append(f'{file}:{line}: {what} of layer "{used}" from layer "{own}"')

    for path in sorted(src.rglob('*')):
        if not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative, order)
        if own is None:
            continue
        suffix = path.suffix
        if suffix not in ('.h', '.cpp', '.qml', '.in', '.txt'):
            continue
        text = path.read_text(encoding='utf-8', errors='replace')
        line_at = lambda offset: text.count('\n', 0, offset) + 1
        if suffix in ('.h', '.cpp', '.qml'):
            for m in RESOURCE.finditer(text):
                module = module_of_resource(m.group(1))
                if module is not None:
                    check(relative, line_at(m.start()), own, modules[module], f'qrc:/{m.group(1)}/ (module {module})')
        if suffix in ('.h', '.cpp', '.in'):
            for m in INCLUDE.finditer(text):
                check(relative, line_at(m.start()), own, layer_of(m.group(1), order), f'#include "{m.group(1)}"')
        elif suffix == '.qml':
            for m in IMPORT.finditer(text):
                check_module(relative, line_at(m.start()), own, m.group(1))
        elif path.name == 'CMakeLists.txt':
            for m in LINKS.finditer(text):
                for t in TARGET.finditer(m.group(1)):
                    check(relative, line_at(m.start(1) + t.start()), own, targets.get(t.group(0)), f'link {t.group(0)}')
            # A QML module's own imports (what importing it imports too, what it needs first).
            for m in MODULE_IMPORTS.finditer(text):
                for module in re.findall(r'TarvoltMesh(?:\.[A-Za-z]+)*', m.group(1)):
                    check_module(relative, line_at(m.start()), own, module)

    for line in upward:
        print(line)
    if upward:
        print(f'{len(upward)} dependencies run up the layer list (src/CMakeLists.txt, TARVOLT_LAYERS)')
        return 1
    print(f'{len(order)} layers, every include, import and link runs down the list')
    return 0


if __name__ == '__main__':
    sys.exit(main())
