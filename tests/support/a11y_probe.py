#!/usr/bin/python3
"""Reads the program's accessibility tree over AT-SPI for the accessibility screen test.

Started with the program's process id; reads one JSON command a line on stdin and answers each
with one JSON line on stdout:
  {"cmd": "walk"}                          -> every shown node; the interactive ones without a name,
                                              and the hidden texts (password fields) with their names
  {"cmd": "press", "name": N, "role": R}   -> runs the first action of the shown node of that name
  {"cmd": "find", "text": T}               -> whether a shown node's name or text holds T
  {"cmd": "dump"}                          -> role, name and text of every shown node
  {"cmd": "watch", "ms": M}                -> the text changes the program announces within M ms
                                              (kind, source's role and name, the text it carries)
  {"cmd": "quit"}
Exits with 2 when the program cannot be found on the accessibility bus.
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# Roles a user acts on: each needs a name a screen reader can say.
INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "page tab",
    "menu item", "check menu item", "radio menu item", "slider", "spin button", "link",
    "text", "entry", "password text", "switch",
}
# Roles that only group or lay out; an action on one of these means a control without its role.
PLAIN = {"unknown", "filler", "panel", "redundant object", "invalid"}


def say(answer):
    sys.stdout.write(json.dumps(answer, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def find_app(pid, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that went away meanwhile
                continue
        time.sleep(0.2)
    return None


def shown(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return ""
    except Exception:
        return ""


def actions_of(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        return []
    except Exception:
        return []


def walk(root, everything=False):
    """Every shown node under root as (node, path of names)."""
    out = []

    def visit(node, path, depth):
        if node is None or depth > 80:
            return
        try:
            if not everything and not shown(node):
                return
            name = node.name or ""
            out.append((node, path))
            for index in range(node.childCount):
                visit(node.getChildAtIndex(index), path + [name or node.getRoleName()], depth + 1)
        except Exception:
            return

    for index in range(root.childCount):
        visit(root.getChildAtIndex(index), [], 0)
    return out


def describe(node, path):
    return {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "text": text_of(node)[:80],
        "actions": actions_of(node),
        "path": " / ".join(p for p in path[-4:] if p),
    }


def watch(ms):
    """The text changes announced within ms milliseconds, as a screen reader hears them."""
    heard = []

    def on_event(event):
        try:
            source = event.source
            heard.append({"type": event.type, "data": str(event.any_data), "role": source.getRoleName(),
                          "name": source.name or ""})
        except Exception as error:  # a source that went away meanwhile
            heard.append({"type": event.type, "data": str(event.any_data), "error": str(error)})

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed")
    GLib.timeout_add(ms, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, "object:text-changed")
    return heard


def main():
    pid = int(sys.argv[1])
    Atspi.set_timeout(20000, 20000)
    app = find_app(pid)
    if app is None:
        say({"error": "the program is not on the accessibility bus"})
        return 2
    say({"ready": True, "name": app.name})
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        cmd = command.get("cmd")
        if cmd == "quit":
            say({"bye": True})
            return 0
        app.clear_cache()
        if cmd == "watch":
            say({"events": watch(int(command.get("ms", 1000)))})
            continue
        nodes = walk(app, cmd == "dumpall")
        if cmd == "walk":
            unnamed, roles, interactive, hidden = [], {}, [], []
            for node, path in nodes:
                role = node.getRoleName()
                roles[role] = roles.get(role, 0) + 1
                acts = actions_of(node)
                if role == "password text":
                    hidden.append(describe(node, path))
                if role in INTERACTIVE:
                    interactive.append(describe(node, path))
                    if not (node.name or "").strip():
                        unnamed.append(describe(node, path))
                elif acts and role in PLAIN:
                    unnamed.append(describe(node, path))
            say({"nodes": len(nodes), "roles": roles, "interactive": interactive, "unnamed": unnamed,
                 "hidden": hidden})
        elif cmd == "press":
            wanted_role = command.get("role")
            for node, _ in nodes:
                if node.name == command["name"] and (not wanted_role or node.getRoleName() == wanted_role):
                    acts = actions_of(node)
                    if not acts:
                        say({"ok": False, "error": "no action", "role": node.getRoleName()})
                        break
                    index = acts.index("Press") if "Press" in acts else 0
                    # Read before the action: an action may end the program, and the node with it.
                    role = node.getRoleName()
                    done = node.queryAction().doAction(index)
                    say({"ok": bool(done), "action": acts[index], "role": role})
                    break
            else:
                say({"ok": False, "error": "not found"})
        elif cmd == "dumpall":
            say({"nodes": [dict(describe(node, path), states=[str(s) for s in node.getState().getStates()])
                           for node, path in nodes]})
        elif cmd == "dump":
            say({"nodes": [describe(node, path) for node, path in nodes]})
        elif cmd == "find":
            wanted = command["text"]
            for node, path in nodes:
                if wanted in (node.name or "") or wanted in text_of(node):
                    say({"found": True, "node": describe(node, path)})
                    break
            else:
                say({"found": False})
        else:
            say({"error": "unknown command " + str(cmd)})
    return 0


if __name__ == "__main__":
    sys.exit(main())
