#!/usr/bin/env python3
"""Whole-process benchmark of the script player beside Playwright.

Plays the 20-step script (player_bench_steps.txt over player_bench_page1/2)
with `scriptplayer --time-scale 0` and the equivalent Playwright script
(playwright/player.mjs) in turns, each as a whole process from start to
exit, and prints the median wall time and the peak memory: the driving
process's own peak RSS and the peak total PSS of its whole process tree
(the browser included), sampled every 20 ms. Each turn runs each command
twice: once timed with nothing else of ours running, once sampled for its
memory (reading a browser's whole tree every 20 ms takes CPU time that
would slow the timed run on a two-core machine).

A third row is the floor that any driver of this browser stands on: the
same browser binary, with the player's flags and a fresh profile, started
headless to load the script's first page, print its DOM and quit
(`chromium --headless --dump-dom`), timed the same way in the same turns.
The player's time over it is printed last.

Usage: bench/player_bench.py SCRIPTPLAYER [runs]   (see player_bench.sh)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT, TITLE = '文本', '标题'


def tree(root):
    """The process ids of `root` and all its descendants."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as stat:
                ppid = int(stat.read().rsplit(')', 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def kilobytes(pid, field):
    try:
        with open(f'/proc/{pid}/{"smaps_rollup" if field == "Pss:" else "status"}') as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def timed(command):
    """The wall time of one run of `command`, start to the moment it is
    reaped, with nothing else of ours running beside it."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, errors = process.communicate()
    wall = time.monotonic() - start
    if process.returncode != 0:
        sys.exit(f'{command[0]} failed ({process.returncode}): {errors.decode()}')
    return wall


def sampled(command):
    """The peak memory of one run of `command`: its own peak RSS and the
    peak total PSS of its whole process tree, sampled every 20 ms. Reading a
    browser's whole tree takes CPU time of its own, so these runs are not
    timed."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak_tree = peak_own = 0
    while process.poll() is None:
        pids = tree(process.pid)
        peak_tree = max(peak_tree, sum(kilobytes(pid, 'Pss:') for pid in pids))
        peak_own = max(peak_own, kilobytes(process.pid, 'VmHWM:'))
        time.sleep(0.02)
    if process.returncode != 0:
        sys.exit(f'{command[0]} failed ({process.returncode}): {process.stderr.read().decode()}')
    return peak_own, peak_tree


def measure(command):
    """One timed run, then one sampled run of the same command."""
    wall = timed(command())
    return (wall, *sampled(command()))


def main():
    player = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    with open(os.path.join(HERE, 'player_bench_steps.txt'), encoding='utf-8') as steps:
        page = 'file://' + os.path.join(HERE, 'player_bench_page1.html')
        text = page + '\r\n' + steps.read().replace('\n', '\r\n')
    script = tempfile.NamedTemporaryFile(suffix='.ini', delete=False)
    script.write(text.encode('gb18030'))
    script.close()
    profiles = tempfile.mkdtemp(prefix='player-bench-floor-')

    def bare_dump():
        # The player's own browser flags, less the pipe it drives the browser
        # by; a fresh profile each time, as the player makes one.
        profile = tempfile.mkdtemp(dir=profiles)
        return ['/usr/bin/chromium', '--headless', '--no-sandbox', '--disable-gpu',
                '--disable-quic', '--no-first-run', '--no-default-browser-check',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-extensions', '--mute-audio', '--disable-infobars',
                '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup',
                f'--user-data-dir={profile}', '--dump-dom', page]

    commands = {
        'scriptplayer': lambda: [player, '--time-scale', '0', '--text', TEXT, '--title', TITLE,
                                 script.name],
        'playwright': lambda: ['node', os.path.join(HERE, 'playwright', 'player.mjs'), TEXT,
                               TITLE],
        'chromium-dump': bare_dump,
    }
    results = {name: [] for name in commands}
    for name, command in commands.items():  # one warm-up run each, not counted
        timed(command())
    for _ in range(runs):
        for name, command in commands.items():
            results[name].append(measure(command))
    os.unlink(script.name)
    shutil.rmtree(profiles, ignore_errors=True)

    print(f'{runs} runs each, 20 steps, whole process start to exit')
    print(f'{"":14} {"median wall (s)":>16} {"min..max (s)":>14} '
          f'{"own peak RSS (MB)":>18} {"tree peak PSS (MB)":>19}')
    for name, rows in results.items():
        walls = [row[0] for row in rows]
        print(f'{name:14} {statistics.median(walls):16.3f} '
              f'{min(walls):6.2f}..{max(walls):<6.2f} '
              f'{max(row[1] for row in rows) / 1024:18.1f} '
              f'{max(row[2] for row in rows) / 1024:19.1f}')
    ours = statistics.median(row[0] for row in results['scriptplayer'])
    theirs = statistics.median(row[0] for row in results['playwright'])
    floor = statistics.median(row[0] for row in results['chromium-dump'])
    print(f'wall time ratio scriptplayer / playwright: {ours / theirs:.2f}')
    print(f'wall time ratio scriptplayer / chromium --dump-dom: {ours / floor:.2f}')


if __name__ == '__main__':
    main()
