#!/usr/bin/env python3
"""Checks the modules' includes and links against the layer table of
README.md: a module includes only its own files, the exported C headers of
include/ and the modules of lower layers; it reaches into another module's
internal folders (INCLUDE of kelva_add_library) only where that library
names one of its targets among its FRIENDS; and no include or link goes
round in a loop. Prints each fault and exits 1 when there is
one; takes about a second, so tools/run-tests.sh runs it before building.

    python3 tools/check-layers.py [repository folder]
"""
import collections
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.c', '.cc', '.cpp')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
LAYER_ROW = re.compile(r'^\|\s*(\d+)\s*\|(.*)\|\s*$')
FOLDER = re.compile(r'`([^`]+)/`')


def read_layers(readme):
    """{module folder: layer} from the rows `| <n> | `folder/` ... |`."""
    layers = {}
    with open(readme, encoding='utf-8') as f:
        for line in f:
            m = LAYER_ROW.match(line)
            if not m:
                continue
            for folder in FOLDER.findall(m.group(2)):
                if folder in layers:
                    raise SystemExit(f'README.md: {folder}/ is in two layers')
                layers[folder] = int(m.group(1))
    if not layers:
        raise SystemExit('README.md: no layer table (rows "| <n> | `folder/` |")')
    return layers


def source_files(root, layers):
    top = {folder.split('/')[0] for folder in layers}
    found = []
    for first in sorted(top):
        for folder, dirs, files in os.walk(os.path.join(root, first)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def module_of(path, layers):
    best = None
    for folder in layers:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check_includes(root, layers, files, internals, faults):
    known = set(files)
    by_suffix = collections.defaultdict(list)
    for path in files:
        parts = path.split('/')
        for i in range(len(parts)):
            by_suffix['/'.join(parts[i:])].append(path)
    graph = collections.defaultdict(set)
    for path in files:
        own = module_of(path, layers)
        if own is None:
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for spelling in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), spelling))
            if beside in known:
                target = beside
            else:
                candidates = by_suffix.get(spelling, [])
                if not candidates:
                    continue  # a system or generated header
                if len(candidates) > 1:
                    faults.append(f'{path}: "{spelling}" could be any of {", ".join(candidates)}')
                    continue
                target = candidates[0]
            other = module_of(target, layers)
            if other is None or other == own:
                continue
            # Any module's tests may use the test support, which itself
            # builds on the platform.
            if other == 'testing' and ('/tests/' in path or '/fuzz/' in path):
                continue
            graph[own].add(other)
            if other == 'include':
                continue
            if layers[other] >= layers[own]:
                faults.append(f'{path}: includes {target} of {other}/ (layer {layers[other]}) '
                              f'from {own}/ (layer {layers[own]})')
            for folder, library, friends in internals:
                if target.startswith(folder + '/') and own not in friends:
                    faults.append(f'{path}: reaches into {folder}/, the internals of {library}, '
                                  f'which does not name {own}/ among its FRIENDS')
    return graph


def cmake_calls(text):
    """(command, [arguments]) for each command call of a CMake file."""
    text = re.sub(r'#[^\n]*', '', text)
    for m in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)\s*\(', text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        yield m.group(1), text[m.end():i - 1].split()


TARGET_COMMANDS = ('add_library', 'add_executable', 'kelva_add_library', 'kelva_add_program',
                   'kelva_add_test', 'kelva_add_fuzzer')
KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE', 'SHARED', 'STATIC', 'OBJECT', 'SOURCES', 'GENERATED',
            'EXPORTS', 'DELIVERABLE', 'HEADERS', 'INCLUDE', 'FRIENDS', 'LIBS', 'LABELS', 'INSTRUMENT',
            'OWN_PCH'}


def read_cmake(root, layers):
    """The link graph {target: targets it links} and the internal folders
    [(folder, library, modules of its friends)] of the modules' CMake files."""
    graph = collections.defaultdict(set)
    home = {}
    declared = []
    for folder in sorted({f.split('/')[0] for f in layers}):
        for here, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            if 'CMakeLists.txt' not in files:
                continue
            with open(os.path.join(here, 'CMakeLists.txt'), encoding='utf-8') as f:
                text = f.read()
            for command, args in cmake_calls(text):
                if not args or '$' in args[0]:
                    continue
                name = args[0]
                if command in TARGET_COMMANDS:
                    graph[name]
                    home[name] = module_of(os.path.relpath(here, root) + '/', layers)
                    section = None
                    friends, inside = set(), []
                    for arg in args[1:]:
                        if arg in KEYWORDS:
                            section = arg
                            continue
                        if section == 'FRIENDS':
                            friends.add(arg)
                        elif section == 'INCLUDE' and command == 'kelva_add_library':
                            folder = (arg.replace('${CMAKE_CURRENT_SOURCE_DIR}', here)
                                      .replace('${PROJECT_SOURCE_DIR}', root))
                            if '$' not in folder:
                                folder = os.path.relpath(os.path.join(here, folder), root)
                                inside.append(folder)
                        objects = re.fullmatch(r'\$<TARGET_OBJECTS:([A-Za-z0-9_]+)>', arg)
                        if objects:
                            graph[name].add(objects.group(1))
                        elif section == 'LIBS':
                            graph[name].add(arg)
                        elif section == 'DELIVERABLE':
                            graph[arg].add(name + '_exports')
                            graph[arg].add(name)
                        elif section == 'EXPORTS':
                            graph[name + '_exports'].add(name)
                    if inside:
                        declared.append((inside, name, friends))
                elif command == 'target_link_libraries':
                    graph[name].update(a for a in args[1:] if a not in KEYWORDS)
    internals = []
    for inside, name, friends in declared:
        modules = {home[name]} | {home[f] for f in friends if f in home}
        internals += [(folder, name, modules) for folder in inside]
    return graph, internals


def find_loops(graph):
    """Each loop once, as a list of nodes, by depth-first search."""
    loops, state = [], {}

    def visit(node, path):
        state[node] = 'open'
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                loops.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, path)
        path.pop()
        state[node] = 'done'

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return loops


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    root = os.path.abspath(root)
    layers = read_layers(os.path.join(root, 'README.md'))
    faults = [f'README.md: the layer table names {folder}/, which does not exist'
              for folder in layers if not os.path.isdir(os.path.join(root, folder))]
    files = source_files(root, layers)
    for path in files:
        if module_of(path, layers) is None and not path.startswith(('cmake/', 'docs/')):
            faults.append(f'{path}: in no module of the layer table')
    links, internals = read_cmake(root, layers)
    includes = check_includes(root, layers, files, internals, faults)
    for loop in find_loops(includes):
        faults.append('include loop: ' + ' -> '.join(m + '/' for m in loop))
    for loop in find_loops(links):
        faults.append('link loop: ' + ' -> '.join(loop))
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} layer faults (layer table: README.md, "Layout")')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
