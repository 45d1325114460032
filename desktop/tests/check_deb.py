#!/usr/bin/env python3
"""Builds the Debian package with cpack into a scratch folder and checks its control fields: Depends comes
from the shared-library check and names the libraries the program links, and the package holds the
installed tree."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False,
                          **kwargs)


def field(deb, name):
    result = run(['dpkg-deb', '-f', deb, name])
    return result.stdout.strip() if result.returncode == 0 else None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cpack', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('--app-id', required=True)
    args = parser.parse_args(argv)

    for tool in ('dpkg-shlibdeps', 'dpkg-deb', 'dpkg'):
        if not shutil.which(tool):
            print(f'{tool} is missing: scripts/deps.sh test installs dpkg-dev')
            return 1

    with tempfile.TemporaryDirectory(prefix='fennelpad-deb-') as scratch:
        result = run([args.cpack, '-G', 'DEB', '-B', scratch,
                      '--config', os.path.join(args.build, 'CPackConfig.cmake')])
        debs = [name for name in os.listdir(scratch) if name.endswith('.deb')]
        if result.returncode != 0 or len(debs) != 1:
            print(result.stdout)
            print(f'cpack failed (status {result.returncode}, packages {debs})')
            return 1
        # cpack reports a failed dpkg-shlibdeps only as a warning and writes the package without Depends.
        check('CMake Warning' not in result.stdout and 'dpkg-shlibdeps' not in result.stdout,
              f'cpack warned:\n{result.stdout}')
        deb = os.path.join(scratch, debs[0])
        architecture = run(['dpkg', '--print-architecture']).stdout.strip()

        check(field(deb, 'Package') == 'fennelpad', f'Package is {field(deb, "Package")!r}')
        check(field(deb, 'Version') == args.version, f'Version is {field(deb, "Version")!r}')
        check(field(deb, 'Architecture') == architecture,
              f'Architecture is {field(deb, "Architecture")!r}, not {architecture}')
        depends = field(deb, 'Depends') or ''
        print(f'Depends: {depends}')
        names = {re.match(r'[a-z0-9][a-z0-9+.-]*', alternative.strip()).group(0)
                 for entry in depends.split(',') if entry.strip()
                 for alternative in entry.split('|')}
        for library in ('libc6', 'libstdc++6', 'libqt6widgets6', 'libqt6gui6', 'libqt6core6', 'libxcb1'):
            check(library in names, f'Depends does not name {library}')
        # The shared-library check asks for at least the Qt the program was built with.
        check(re.search(r'(^|, )libqt6widgets6 \(>= 6\.[0-9.]+\)(,|$)', depends),
              'Depends does not ask for a version of libqt6widgets6')
        recommends = field(deb, 'Recommends') or ''
        for package in ('qt6-translations-l10n', 'qt6-wayland'):
            check(package in recommends, f'Recommends does not name {package}')

        listing = run(['dpkg-deb', '-c', deb]).stdout
        for path in ('./usr/bin/fennelpad', './usr/share/applications/fennelpad.desktop',
                     f'./usr/share/metainfo/{args.app_id}.metainfo.xml',
                     './usr/share/icons/hicolor/256x256/apps/fennelpad.png',
                     './usr/share/icons/hicolor/scalable/apps/fennelpad.svg',
                     './usr/share/man/man1/fennelpad.1'):
            check(re.search(r'\s' + re.escape(path) + r'$', listing, re.MULTILINE),
                  f'the package does not hold {path}')

    if failures:
        print('\n'.join(failures))
        return 1
    print('package checked')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
