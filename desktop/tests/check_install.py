#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR and checks what a desktop gets: exactly the expected files,
a desktop entry that starts the installed program with the installed icon, the icon at every theme size
drawn from the window icon, the metainfo and the manual page, and the validators' silence on them."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# The helper is imported from the source tree, which the tests leave as they found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DESCRIPTION_JA = 'これは憶えておきたいテキストを簡単に保存できるメモ帳です。'

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, env=None):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                          check=False)


def expected_files(app_id):
    files = {
        'usr/bin/fennelpad',
        'usr/share/applications/fennelpad.desktop',
        'usr/share/icons/hicolor/scalable/apps/fennelpad.svg',
        f'usr/share/metainfo/{app_id}.metainfo.xml',
        'usr/share/man/man1/fennelpad.1',
        'usr/share/man/ja/man1/fennelpad.1',
    }
    files.update(f'usr/share/icons/hicolor/{size}x{size}/apps/fennelpad.png' for size in ICON_SIZES)
    return files


def installed_files(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def read_desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys = {}
    group = None
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            if not line or line.startswith('#'):
                continue
            if line.startswith('['):
                group = line
                continue
            key, _, value = line.partition('=')
            if group == '[Desktop Entry]':
                check(key not in keys, f'desktop entry: {key} appears twice')
                keys[key] = value
    return keys


def check_desktop_entry(path):
    keys = read_desktop_entry(path)
    check(keys.get('Type') == 'Application', f'desktop entry: Type is {keys.get("Type")!r}')
    check(keys.get('Name') == 'fennelpad', f'desktop entry: Name is {keys.get("Name")!r}')
    name_ja = keys.get('Name[ja]', '')
    check(name_ja and any(ord(c) > 0x3000 for c in name_ja), f'desktop entry: Name[ja] is {name_ja!r}')
    check(keys.get('Comment'), 'desktop entry: no Comment')
    check(keys.get('Comment[ja]', '') and keys['Comment[ja]'] in DESCRIPTION_JA,
          f'desktop entry: Comment[ja] {keys.get("Comment[ja]")!r} is not the program\'s description')
    # The program opens one file named on its command line, so the desktop offers it for text files; with
    # several chosen the desktop starts it once for each, and each later start hands its file over.
    check(keys.get('Exec') == 'fennelpad %f', f'desktop entry: Exec is {keys.get("Exec")!r}')
    check(keys.get('MimeType') == 'text/plain;', f'desktop entry: MimeType is {keys.get("MimeType")!r}')
    check(keys.get('Icon') == 'fennelpad', f'desktop entry: Icon is {keys.get("Icon")!r}')
    categories = keys.get('Categories', '').split(';')
    check('Utility' in categories and 'TextEditor' in categories,
          f'desktop entry: Categories is {keys.get("Categories")!r}')
    # The program starts hidden in the notification area, so a launch feedback would never end.
    check(keys.get('StartupNotify') == 'false', 'desktop entry: StartupNotify is not false')


def check_icons(root, resources):
    window = {size: pictures.read_png(os.path.join(resources, f'fennelpad-{size}.png')) for size in (16, 32)}
    for size, design in window.items():
        check(pictures.size_of(design) == size, f'window icon fennelpad-{size}.png is not {size} px')
    folder = os.path.join(root, 'usr/share/icons/hicolor')
    for size in ICON_SIZES:
        path = os.path.join(folder, f'{size}x{size}/apps/fennelpad.png')
        with open(path, 'rb') as f:
            width, height = pictures.png_header_size(f.read(33))
        if not check((width, height) == (size, size), f'{size}x{size} icon is {width}x{height} px'):
            continue
        image = pictures.read_png(path)
        whole = [d for d in (32, 16) if size % d == 0]
        if size >= 48:
            # From 48 pixels up the icon is drawn at its own size (resources/draw.py): smooth edges, and on
            # the whole the coverage and colours of the 32 px window icon.
            partly = sum(1 for row in image for pixel in row if 0 < pixel[3] < 255)
            check(partly >= size, f'{size}x{size} icon has {partly} partly covered pixels, not smooth edges')
            design = window[32]
            for channel, tolerance in ((0, 24.0), (1, 24.0), (2, 24.0), (3, 0.08 * 255)):
                got, want = pictures.mean(image, channel), pictures.mean(design, channel)
                check(abs(got - want) <= tolerance,
                      f'{size}x{size} icon: mean of channel {channel} is {got:.1f}, the 32 px icon\'s {want:.1f}')
        elif whole:
            # A whole multiple of a window icon's size shows that icon with every pixel a sharp square.
            check(image == pictures.enlarge(window[whole[0]], size // whole[0]),
                  f'{size}x{size} icon is not the {whole[0]} px window icon enlarged {size // whole[0]} times')
        else:
            # Between the sizes the 16 px icon is read by area: coverage and colour keep their averages.
            design = window[16]
            for channel in range(4):
                got, want = pictures.mean(image, channel), pictures.mean(design, channel)
                check(abs(got - want) <= 2.0,
                      f'{size}x{size} icon: mean of channel {channel} is {got:.1f}, the 16 px icon\'s {want:.1f}')
    svg = pictures.read_svg(os.path.join(folder, 'scalable/apps/fennelpad.svg'))
    check(svg == window[32], 'scalable icon does not draw the 32 px window icon')


def check_metainfo(path, app_id, version, home_page):
    root = ElementTree.parse(path).getroot()
    lang = '{http://www.w3.org/XML/1998/namespace}lang'

    def text(tag):
        element = root.find(tag)
        return None if element is None else element.text

    check(root.tag == 'component' and root.get('type') == 'desktop-application',
          'metainfo: not a desktop-application component')
    check(text('id') == app_id, f'metainfo: id is {text("id")!r}')
    check(text('name') == 'fennelpad', f'metainfo: name is {text("name")!r}')
    check(text('summary'), 'metainfo: no summary')
    check(text('metadata_license'), 'metainfo: no metadata_license')
    check(text('project_license'), 'metainfo: no project_license')
    description_ja = [p.text for p in root.findall('description/p') if p.get(lang) == 'ja']
    check(any(DESCRIPTION_JA in (p or '') for p in description_ja),
          'metainfo: the Japanese description does not hold the program\'s own description')
    launchable = root.find('launchable')
    check(launchable is not None and launchable.get('type') == 'desktop-id'
          and launchable.text == 'fennelpad.desktop', 'metainfo: launchable is not fennelpad.desktop')
    homepage = root.find("url[@type='homepage']")
    check(homepage is not None and homepage.text == home_page,
          f'metainfo: homepage is not {home_page}')
    check(root.find('content_rating') is not None, 'metainfo: no content_rating')
    releases = [r.get('version') for r in root.findall('releases/release')]
    check(releases[:1] == [version], f'metainfo: latest release is {releases[:1]}, not {version}')


def check_man_page(path, version, must_hold):
    with open(path, encoding='utf-8') as f:
        first = f.readline()
        rest = f.read()
    check(first.startswith('.TH FENNELPAD 1 ') and f'"fennelpad {version}"' in first,
          f'man page {path}: title line {first.strip()!r} does not name version {version}')
    for words in must_hold:
        check(words in rest, f'man page {path}: does not say {words!r}')


def validator(name):
    path = shutil.which(name)
    check(path, f'{name} is missing: scripts/deps.sh test installs it')
    return path


def check_silent(label, command):
    """The tool must pass and say nothing at all: every warning and hint is a failure."""
    result = run(command)
    said = result.stdout.strip()
    check(result.returncode == 0 and (not said or said in SUCCESS_LINES),
          f'{label} (status {result.returncode}):\n{result.stdout}')
    return result


# What appstreamcli says when it has nothing to report.
SUCCESS_LINES = {'✔ Validation was successful.', 'Validation was successful.'}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cmake', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--resources', required=True)
    parser.add_argument('--app-id', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('--home-page', required=True)
    args = parser.parse_args(argv)

    with tempfile.TemporaryDirectory(prefix='fennelpad-install-') as scratch:
        root = os.path.join(scratch, 'root')
        env = dict(os.environ, DESTDIR=root)
        result = run([args.cmake, '--install', args.build, '--prefix', '/usr'], env=env)
        if result.returncode != 0:
            print(result.stdout)
            print('cmake --install failed')
            return 1

        got, want = installed_files(root), expected_files(args.app_id)
        check(got == want, f'installed files differ: missing {sorted(want - got)}, extra {sorted(got - want)}')
        if want - got:
            print('\n'.join(failures))
            return 1

        program = os.path.join(root, 'usr/bin/fennelpad')
        with open(program, 'rb') as f:
            check(f.read(4) == b'\x7fELF', 'usr/bin/fennelpad is not an ELF program')
        check(os.access(program, os.X_OK), 'usr/bin/fennelpad is not executable')

        desktop = os.path.join(root, 'usr/share/applications/fennelpad.desktop')
        metainfo = os.path.join(root, f'usr/share/metainfo/{args.app_id}.metainfo.xml')
        man_page = os.path.join(root, 'usr/share/man/man1/fennelpad.1')
        man_page_ja = os.path.join(root, 'usr/share/man/ja/man1/fennelpad.1')
        check_desktop_entry(desktop)
        check_icons(root, args.resources)
        check_metainfo(metainfo, args.app_id, args.version, args.home_page)
        check_man_page(man_page, args.version, ['.I FILE', 'Ctrl+S'])
        check_man_page(man_page_ja, args.version, ['.I ファイル', 'Ctrl+S', '使い方: fennelpad [ファイル'])

        desktop_file_validate = validator('desktop-file-validate')
        appstreamcli = validator('appstreamcli')
        groff = validator('groff')
        if desktop_file_validate:
            check_silent('desktop-file-validate', [desktop_file_validate, desktop])
        if appstreamcli:
            check_silent('appstreamcli validate', [appstreamcli, 'validate', '--pedantic', '--no-net', metainfo])
            # The tree check also finds the desktop entry and the icon the metainfo refers to.
            check_silent('appstreamcli validate-tree',
                         [appstreamcli, 'validate-tree', '--pedantic', '--no-net', root])
        if groff:
            check_silent('groff', [groff, '-man', '-ww', '-z', man_page])
            check_silent('groff (ja)', [groff, '-man', '-ww', '-z', '-Kutf8', '-Tutf8', man_page_ja])

    if failures:
        print('\n'.join(failures))
        return 1
    print(f'installed tree checked: {len(want)} files, validators silent')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
