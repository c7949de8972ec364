#!/usr/bin/env python3
"""The layer check on small trees of four layers (kit, map/ui, nodes/ui, shell, in that order): it
must fail on each kind of upward dependency planted into a file and pass the same reference
downward.

Usage: layer_order_check_test.py <path of layer_order_check.py>
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else 'layer_order_check.py').resolve()

TREE = {
    'CMakeLists.txt': 'set(TARVOLT_LAYERS\n  kit\n  map/ui\n  nodes/ui\n  shell)\n',
    'kit/CMakeLists.txt': 'qt_add_qml_module(tm_kit\n  URI TarvoltMesh.Kit)\n',
    'map/ui/CMakeLists.txt': 'qt_add_qml_module(tm_map_ui\n  URI TarvoltMesh.Map)\n',
    'nodes/ui/CMakeLists.txt': 'qt_add_qml_module(tm_nodes_ui\n  URI TarvoltMesh.Nodes)\n',
    'shell/CMakeLists.txt': 'qt_add_qml_module(app\n  URI TarvoltMesh)\n',
    'kit/Page.qml': 'import QtQuick\nItem {}\n',
    'map/ui/MapPage.qml': 'import QtQuick\nItem {}\n',
    'nodes/ui/NodesPage.qml': 'import QtQuick\nItem {}\n',
}


def run_check(planted):
    """Runs the check on the tree with `planted` ({path: text}) added; (exit code, output)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in {**TREE, **planted}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding='utf-8')
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, output = run_check({})
        self.assertEqual(code, 0, output)

    def test_upward_references_fail(self):
        cases = [
            ('QML import', 'map/ui/MapPage.qml', 'import QtQuick\nimport TarvoltMesh.Nodes\nItem {}\n'),
            ('qrc path in QML', 'map/ui/MapPage.qml',
             'import QtQuick\nItem {\n    property var sheet: Qt.createComponent("qrc:/TarvoltMesh/Nodes/FilterSheet.qml")\n}\n'),
            ('qrc path in C++', 'kit/loader.cpp',
             '#include <QUrl>\nconst QUrl page(QStringLiteral("qrc:/TarvoltMesh/Map/MapPage.qml"));\n'),
            ('qrc path in a header', 'map/ui/pages.h',
             'inline const char* nodesPage = "qrc:/TarvoltMesh/Nodes/NodesPage.qml";\n'),
            ('qrc path of the root module', 'nodes/ui/NodesPage.qml',
             'import QtQuick\nItem {\n    property url error: "qrc:/TarvoltMesh/RouteErrorPage.qml"\n}\n'),
        ]
        for what, path, text in cases:
            with self.subTest(what):
                code, output = run_check({path: text})
                self.assertEqual(code, 1, output)
                self.assertIn(path + ':', output)

    def test_downward_and_own_references_pass(self):
        cases = [
            ('qrc path down', 'nodes/ui/NodesPage.qml',
             'import QtQuick\nItem {\n    property url map: "qrc:/TarvoltMesh/Map/MapPage.qml"\n}\n'),
            ('qrc path of its own module', 'map/ui/map_page.cpp',
             'const char* page = "qrc:/TarvoltMesh/Map/MapPage.qml";\n'),
            ('the root module from its own layer', 'shell/main.cpp',
             'const char* app = "qrc:/TarvoltMesh/MeshApp.qml";\n'),
            ('a resource folder that is no module', 'kit/fonts.cpp',
             'const char* font = "qrc:/TarvoltMesh/fonts/Icons.ttf";\n'),
        ]
        for what, path, text in cases:
            with self.subTest(what):
                code, output = run_check({path: text})
                self.assertEqual(code, 0, output)


if __name__ == '__main__':
    unittest.main()
