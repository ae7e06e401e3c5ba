#!/usr/bin/env python3
"""Prints what the largest parts of the program cost, from a linker map:
the bytes each library (or the program's own code, optimised as one unit)
brings into the sections that ship, then the largest library members."""
import collections
import re
import sys

SHIPPED = ('.text', '.rdata', '.data', '.pdata', '.xdata', '.bss', '.rsrc')


def contributions(lines):
    section = None
    for line in lines:
        named = re.match(r'^ (\.[\w.$]+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)', line)
        if named:
            yield named.group(1), int(named.group(2), 16), named.group(3)
            continue
        alone = re.match(r'^ (\.[\w.$]+)\s*$', line)
        if alone:
            section = alone.group(1)
            continue
        follow = re.match(r'^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)', line)
        if follow and section:
            yield section, int(follow.group(1), 16), follow.group(2)


def main(path):
    by_part = collections.Counter()
    by_member = collections.Counter()
    with open(path, encoding='utf-8', errors='replace') as lines:
        for section, size, origin in contributions(lines):
            if not size or not section.startswith(SHIPPED):
                continue
            name = origin.rsplit('/', 1)[-1]
            member = re.match(r'(.*\.a)\((.*)\)', name)
            if member:
                by_part[member.group(1)] += size
                by_member[f'{member.group(1)}: {member.group(2)}'] += size
            elif 'ltrans' in name:
                by_part["the program's own code, with nlohmann/json"] += size
            else:
                by_part[name] += size
    for part, size in by_part.most_common(8):
        print(f'  {size:>8} bytes  {part}')
    print('  largest library members:')
    for member, size in by_member.most_common(8):
        print(f'  {size:>8} bytes  {member}')


if __name__ == '__main__':
    main(sys.argv[1])
