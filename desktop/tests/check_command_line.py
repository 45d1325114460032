#!/usr/bin/env python3
"""The program's command line, with no display at all: --version and --help print and end with status 0,
anything but one file is refused with the usage on stderr and status 2. --help names the settings file and the
HozonData folder that a start would use: beside the program where its user may write there, otherwise in
the user's XDG folders. Those cases run the program installed into a scratch DESTDIR (root's, read-only
for everyone else) as the ordinary user `nobody`, since root may write everywhere."""

import argparse
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

failures = []

USAGE_EN = 'Usage: fennelpad [FILE | --help | --version]'
USAGE_JA = '使い方: fennelpad [ファイル | --help | --version]'
SETTINGS_LABEL = 'Settings file / 設定ファイル: '
DATA_LABEL = 'Quick saves / 簡単保存のフォルダ: '


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def without_display():
    """The environment less every way of reaching a display, and less the user's own folders."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(('XDG_', 'QT_', 'WAYLAND_', 'DBUS_'))
           and key not in ('DISPLAY', 'XAUTHORITY', 'HOME')}
    env['LANG'] = env['LC_ALL'] = 'C.UTF-8'
    return env


def run(argv, env, prefix=(), cwd=None):
    """The finished run; one that is still going after half a minute is ended and reported as status None."""
    try:
        return subprocess.run([*prefix, *argv], env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30, check=False)
    except subprocess.TimeoutExpired as late:
        return subprocess.CompletedProcess(late.cmd, None, late.stdout or b'', late.stderr or b'')


def described(result):
    return (f'status {result.returncode}, stdout {result.stdout.decode("utf-8", "replace")!r},'
            f' stderr {result.stderr.decode("utf-8", "replace")!r}')


def folders_of(help_text):
    """The two paths that --help names, or None where a line is missing."""
    settings = data = None
    for line in help_text.splitlines():
        if line.startswith(SETTINGS_LABEL):
            settings = line[len(SETTINGS_LABEL):]
        elif line.startswith(DATA_LABEL):
            data = line[len(DATA_LABEL):]
    return settings, data


# --- the options themselves ---------------------------------------------------------------------------

# No display, and displays the program must not even try to reach for these options.
ENVIRONMENTS = [
    ('no display', {}),
    ('a display that is not there', {'DISPLAY': ':9977', 'QT_QPA_PLATFORM': 'xcb'}),
    ('a Wayland display that is not there', {'WAYLAND_DISPLAY': 'wayland-9977', 'QT_QPA_PLATFORM': 'wayland'}),
]

# Each refused command line and the argument that the message names.
REFUSED = [
    (['--bogus'], '--bogus'),
    (['a.txt', 'b.txt'], 'b.txt'),
    (['-x'], '-x'),
    (['--', 'a.txt', 'b.txt'], 'b.txt'),
    (['-h'], '-h'),
    (['--help='], '--help='),
    ([''], ''),
    (['--help', '--version'], '--version'),
    (['--version', 'memo.txt'], 'memo.txt'),
    (['-platform', 'offscreen'], '-platform'),
]


def check_options(program, version):
    for name, extra in ENVIRONMENTS:
        env = dict(without_display(), **extra)
        result = run([program, '--version'], env)
        check(result.returncode == 0 and result.stdout == f'fennelpad {version}\n'.encode() and not result.stderr,
              f'{name}: --version should print "fennelpad {version}" and end with 0: {described(result)}')

        result = run([program, '--help'], env)
        text = result.stdout.decode('utf-8', 'replace')
        check(result.returncode == 0 and not result.stderr, f'{name}: --help: {described(result)}')
        check(text.startswith(USAGE_EN + '\n') and USAGE_JA in text and '--version' in text,
              f'{name}: --help does not show the usage in English and Japanese: {text!r}')

        for arguments, refused in REFUSED:
            result = run([program, *arguments], env)
            errors = result.stderr.decode('utf-8', 'replace')
            label = f'{name}: {arguments!r}'
            check(result.returncode == 2, f'{label} should be refused with status 2: {described(result)}')
            check(not result.stdout, f'{label} printed on stdout: {result.stdout!r}')
            check(errors.startswith(f'fennelpad: unknown argument "{refused}"\n'),
                  f'{label} should name {refused!r} as the unknown argument: {errors!r}')
            check(USAGE_EN in errors and USAGE_JA in errors, f'{label} does not show the usage: {errors!r}')

    # Root may write the build's own folder, so everything stays beside the program there.
    folder = os.path.dirname(os.path.realpath(program))
    result = run([program, '--help'], without_display())
    got = folders_of(result.stdout.decode('utf-8', 'replace'))
    want = (os.path.join(folder, 'fennelpad.txt'), os.path.join(folder, 'HozonData'))
    check(got == want, f'--help in the writable build folder names {got}, not {want}')


# --- the folders as an ordinary user sees them ----------------------------------------------------------

class User:
    def __init__(self, name='nobody'):
        entry = pwd.getpwnam(name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        # Changing the user clears the parent-death signal; setpriv sets it again after the change.
        self.prefix = ['setpriv', f'--reuid={self.uid}', f'--regid={self.gid}', '--clear-groups',
                       '--pdeathsig', 'TERM', '--']

    def own(self, path, mode=0o700):
        os.makedirs(path, exist_ok=True)
        os.chown(path, self.uid, self.gid)
        os.chmod(path, mode)
        return path


def tree_listing(path):
    return sorted(os.path.relpath(os.path.join(folder, name), path)
                  for folder, folders, files in os.walk(path) for name in folders + files)


def install(cmake, build, root):
    result = subprocess.run([cmake, '--install', build, '--prefix', '/usr'], env=dict(os.environ, DESTDIR=root),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120,
                            check=False)
    if result.returncode != 0:
        print(result.stdout)
    return result.returncode == 0


def check_folders(cmake, build, program):
    if os.geteuid() != 0:
        check(False, 'the folder cases need root, to run the program as nobody')
        return
    user = User()
    with tempfile.TemporaryDirectory(prefix='fennelpad-command-line-') as scratch:
        os.chmod(scratch, 0o755)
        root = os.path.join(scratch, 'root')
        if not check(install(cmake, build, root), 'cmake --install failed'):
            return
        installed = os.path.join(root, 'usr/bin/fennelpad')
        info = os.stat(os.path.dirname(installed))
        check(info.st_uid == 0 and not info.st_mode & (stat.S_IWGRP | stat.S_IWOTH),
              f'the installed program folder is not root\'s alone: {oct(info.st_mode)}')

        # A read-only folder of root's that holds a settings file and a HozonData the user may write.
        shared = os.path.join(scratch, 'shared')
        os.mkdir(shared, 0o755)
        shutil.copy2(program, os.path.join(shared, 'fennelpad'))
        with open(os.path.join(shared, 'fennelpad.txt'), 'wb') as out:
            out.write(b'1\r\n\r\n\r\n0\r\n')
        os.chmod(os.path.join(shared, 'fennelpad.txt'), 0o666)
        os.mkdir(os.path.join(shared, 'HozonData'))
        os.chmod(os.path.join(shared, 'HozonData'), 0o777)
        # Only the settings file is writable here.
        half = os.path.join(scratch, 'half')
        os.mkdir(half, 0o755)
        shutil.copy2(program, os.path.join(half, 'fennelpad'))
        with open(os.path.join(half, 'fennelpad.txt'), 'wb') as out:
            out.write(b'1\r\n\r\n\r\n0\r\n')
        os.chmod(os.path.join(half, 'fennelpad.txt'), 0o666)
        # A read-only folder of root's with a HozonData of the user's own in it.
        mine = os.path.join(scratch, 'mine')
        os.mkdir(mine, 0o755)
        shutil.copy2(program, os.path.join(mine, 'fennelpad'))
        user.own(os.path.join(mine, 'HozonData'), 0o755)
        # A copy in a folder of the user's own: portable use.
        portable = user.own(os.path.join(scratch, 'portable'), 0o755)
        shutil.copy2(program, os.path.join(portable, 'fennelpad'))

        # (name, program, variables, expected settings file, expected HozonData); {home} is the user's
        # home and {x} a folder of the user's for the XDG variables.
        cases = [
            ('installed, no XDG variables', installed, {},
             '{home}/.config/fennelpad/fennelpad.txt', '{home}/.local/share/fennelpad/HozonData'),
            ('installed, XDG variables set', installed,
             {'XDG_CONFIG_HOME': '{x}/config', 'XDG_DATA_HOME': '{x}/data/'},
             '{x}/config/fennelpad/fennelpad.txt', '{x}/data/fennelpad/HozonData'),
            ('installed, XDG variables that are not absolute', installed,
             {'XDG_CONFIG_HOME': 'config', 'XDG_DATA_HOME': 'data'},
             '{home}/.config/fennelpad/fennelpad.txt', '{home}/.local/share/fennelpad/HozonData'),
            ('installed, only the data variable set', installed, {'XDG_DATA_HOME': '{x}/data'},
             '{home}/.config/fennelpad/fennelpad.txt', '{x}/data/fennelpad/HozonData'),
            # Another user's HozonData, however writable, never receives the user's memos; a settings file
            # an administrator put there and made writable is still the user's to use.
            ('read-only folder with a writable settings file and another user\'s HozonData',
             os.path.join(shared, 'fennelpad'), {'XDG_CONFIG_HOME': '{x}/config', 'XDG_DATA_HOME': '{x}/data'},
             f'{shared}/fennelpad.txt', '{x}/data/fennelpad/HozonData'),
            ('read-only folder with only a writable settings file', os.path.join(half, 'fennelpad'),
             {'XDG_CONFIG_HOME': '{x}/config', 'XDG_DATA_HOME': '{x}/data'},
             f'{half}/fennelpad.txt', '{x}/data/fennelpad/HozonData'),
            ('read-only folder with a HozonData of the user\'s own', os.path.join(mine, 'fennelpad'),
             {'XDG_CONFIG_HOME': '{x}/config', 'XDG_DATA_HOME': '{x}/data'},
             '{x}/config/fennelpad/fennelpad.txt', f'{mine}/HozonData'),
            ('a folder of the user\'s own', os.path.join(portable, 'fennelpad'),
             {'XDG_CONFIG_HOME': '{x}/config', 'XDG_DATA_HOME': '{x}/data'},
             f'{portable}/fennelpad.txt', f'{portable}/HozonData'),
        ]
        for number, (name, binary, variables, settings, data) in enumerate(cases):
            base = user.own(os.path.join(scratch, f'user-{number}'), 0o755)
            home = user.own(os.path.join(base, 'home'))
            x = user.own(os.path.join(base, 'x'))
            fill = {'home': home, 'x': x}
            env = dict(without_display(), HOME=home, **{k: v.format(**fill) for k, v in variables.items()})
            before = {path: tree_listing(path) for path in (home, x, os.path.dirname(binary))}
            result = run([binary, '--help'], env, prefix=user.prefix, cwd=home)
            if not check(result.returncode == 0 and not result.stderr, f'{name}: --help: {described(result)}'):
                continue
            got = folders_of(result.stdout.decode('utf-8', 'replace'))
            want = (settings.format(**fill), data.format(**fill))
            check(got == want, f'{name}: --help names {got}, not {want}')
            after = {path: tree_listing(path) for path in before}
            check(after == before, f'{name}: --help changed what is on disk: {before} became {after}')
            print(f'{name}: {got[0]} and {got[1]}')


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--cmake', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--version', required=True)
    args = parser.parse_args(argv)
    check_options(args.program, args.version)
    check_folders(args.cmake, args.build, args.program)
    if failures:
        print('\n'.join(failures))
        return 1
    print('command line checked: options without a display, refusals and the folders in use')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
