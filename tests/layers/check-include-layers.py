#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the folders of src/ against the layer rules, from their #include lines:
no include circle between folders, and nothing in helpers/database (with its groups/) includes a
folder above it: it may include only formats, dates and the core's top folder.
Usage: check-include-layers.py SOURCE_ROOT; exit status 1 names each break."""
import os
import re
import sys

INCLUDE_DIRS = ['src/app', 'src/ui', 'src/filters', 'src/exports', 'src/collector', 'src/helpers',
                'src/helpers/formats']
DATABASE = 'helpers/database'
BELOW_DATABASE = {'helpers', 'helpers/formats', 'helpers/dates'}


def folder(path):
    rel = os.path.dirname(os.path.relpath(path, 'src'))
    return DATABASE if rel.startswith(DATABASE) else rel


def folder_edges(root):
    files = set()
    for directory, _, names in os.walk(os.path.join(root, 'src')):
        files.update(os.path.relpath(os.path.join(directory, n), root) for n in names if n.endswith(('.h', '.cpp')))
    edges = {}
    for source in sorted(files):
        with open(os.path.join(root, source), encoding='utf-8', errors='replace') as text:
            for line in text:
                match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not match:
                    continue
                for base in [os.path.dirname(source)] + INCLUDE_DIRS:
                    target = os.path.normpath(os.path.join(base, match.group(1)))
                    if target in files:
                        if folder(source) != folder(target):
                            edges.setdefault((folder(source), folder(target)), []).append(f'{source} -> {target}')
                        break
    return edges


def reaches(graph, start, goal):
    seen, todo = set(), [start]
    while todo:
        node = todo.pop()
        if node == goal:
            return True
        if node not in seen:
            seen.add(node)
            todo.extend(graph.get(node, ()))
    return False


def main():
    edges = folder_edges(sys.argv[1] if len(sys.argv) > 1 else '.')
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    breaks = [f'circle: {a} and {b}, e.g. {edges[(a, b)][0]}' for (a, b) in sorted(edges) if reaches(graph, b, a)]
    breaks += [f'{DATABASE} includes {b}: {edges[(a, b)][0]}' for (a, b) in sorted(edges)
               if a == DATABASE and b not in BELOW_DATABASE]
    for line in breaks:
        print(line)
    return 1 if breaks else 0


if __name__ == '__main__':
    sys.exit(main())
