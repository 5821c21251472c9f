#!/usr/bin/env python3
"""Whole-run benchmark of `scriptplayer --jobs 4` beside Playwright's test runner.

The 20-step script of the player benchmark (player_bench_steps.txt over
player_bench_page1/2) as 32 scripts, played
  - by `scriptplayer --jobs 4 --time-scale 0` with local browsers (each child
    player launches its own),
  - by Playwright's test runner with 4 workers (playwright/jobs/: one
    browser per worker, a fresh context per test),
  - by `scriptplayer` through the browser pool of the install step at
    concurrency 4 (`--connect 'URL capacity=4'`), when it is installed,
in turns, each run timed from start to exit, with the peak of the summed
PSS of the whole process tree (the browsers included; for the pool, the
pool's tree too) sampled every 100 ms. The pages are served over HTTP on
127.0.0.1 by this script, for all three alike (the pool ends a session that
opens a file:// page).

Usage: bench/jobs_bench.py SCRIPTPLAYER RUNNER_DIR POOL_DIR [runs]
(see jobs_bench.sh)
"""
import functools
import http.server
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from player_bench import kilobytes, tree

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT, TITLE = '文本', '标题'
SCRIPTS = 32
TOKEN = 'bench-token-5e1a'


def measure(command, cwd=None, env=None, also=()):
    """Wall seconds and peak tree PSS (kB) of `command`, plus the trees of `also`."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    peak = 0
    while process.poll() is None:
        pids = tree(process.pid) + [pid for root in also for pid in tree(root)]
        peak = max(peak, sum(kilobytes(pid, 'Pss:') for pid in pids))
        time.sleep(0.1)
    wall = time.monotonic() - start
    output = process.stdout.read().decode(errors='replace')
    if process.returncode != 0:
        sys.exit(f'{command[0]} failed ({process.returncode}):\n{output[-3000:]}')
    return wall, peak


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def start_pool(folder):
    """The pool service at concurrency 4, or None when it is not installed."""
    if not os.path.exists(os.path.join(folder, 'start-pool.mjs')):
        return None, None
    port = free_port()
    env = dict(os.environ, PLAYWRIGHT_BROWSERS_PATH=os.path.join(folder, 'browsers'),
               HOST='127.0.0.1', PORT=str(port), TOKEN=TOKEN, CONCURRENT='4',
               QUEUED=str(SCRIPTS), TIMEOUT='600000')
    log = tempfile.TemporaryFile()
    pool = subprocess.Popen(['node', 'start-pool.mjs'], cwd=folder, env=env, stdout=log,
                            stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and pool.poll() is None:
        log.seek(0)
        if b'HTTP Server is listening' in log.read():
            return pool, f'http://127.0.0.1:{port}/?token={TOKEN}'
        time.sleep(0.2)
    pool.terminate()
    sys.exit('the pool did not start')


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_pages():
    """Serves bench/ on a free port of 127.0.0.1; returns its address."""
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(QuietHandler, directory=HERE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f'http://127.0.0.1:{server.server_address[1]}/'


def main():
    player, runner, pool_folder = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    work = tempfile.mkdtemp(prefix='jobs-bench-')
    base = serve_pages()
    with open(os.path.join(HERE, 'player_bench_steps.txt'), encoding='utf-8') as steps:
        page = base + 'player_bench_page1.html'
        text = (page + '\r\n' + steps.read().replace('\n', '\r\n')).encode('gb18030')
    scripts = []
    for n in range(1, SCRIPTS + 1):
        scripts.append(os.path.join(work, f's{n:02}.ini'))
        with open(scripts[-1], 'wb') as script:
            script.write(text)
    for name in ('jobs.spec.mjs', 'playwright.config.mjs'):
        shutil.copy(os.path.join(HERE, 'playwright', 'jobs', name), runner)
    runner_env = dict(os.environ, BENCH_PAGES=HERE, BENCH_BASE=base, BENCH_TEXT=TEXT,
                      BENCH_TITLE=TITLE)
    pool, pool_address = start_pool(pool_folder)

    player_args = [player, '--time-scale', '0', '--text', TEXT, '--title', TITLE]
    commands = {
        'scriptplayer': lambda: measure(player_args + ['--jobs', '4'] + scripts),
        'playwright-test': lambda: measure(
            ['node', os.path.join(runner, 'node_modules', '@playwright', 'test', 'cli.js'),
             'test', '-c', os.path.join(runner, 'playwright.config.mjs')],
            cwd=runner, env=runner_env),
    }
    if pool:
        commands['scriptplayer-pool'] = lambda: measure(
            player_args + ['--connect', pool_address + ' capacity=4'] + scripts,
            also=[pool.pid])
    results = {name: [] for name in commands}
    try:
        for run in range(runs):
            for name, command in commands.items():
                results[name].append(command())
                wall, peak = results[name][-1]
                print(f'run {run + 1} {name}: {wall:.2f} s, {peak / 1024:.0f} MB', flush=True)
    finally:
        if pool:
            pool.terminate()
            pool.wait(30)
        shutil.rmtree(work, ignore_errors=True)

    print(f'{runs} runs each, {SCRIPTS} scripts of 20 steps, 4 at once, start to exit')
    print(f'{"":18} {"median wall (s)":>16} {"min..max (s)":>14} {"median tree peak PSS (MB)":>26}')
    for name, rows in results.items():
        walls = [row[0] for row in rows]
        print(f'{name:18} {statistics.median(walls):16.2f} '
              f'{min(walls):6.2f}..{max(walls):<6.2f} '
              f'{statistics.median(row[1] for row in rows) / 1024:26.0f}')
    theirs = results['playwright-test']
    for name in results:
        if name == 'playwright-test':
            continue
        wall = statistics.median(r[0] for r in results[name]) / statistics.median(
            r[0] for r in theirs)
        memory = statistics.median(r[1] for r in results[name]) / statistics.median(
            r[1] for r in theirs)
        print(f'{name} / playwright-test: wall {wall:.2f}, peak memory {memory:.2f}')


if __name__ == '__main__':
    main()
