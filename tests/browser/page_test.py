#!/usr/bin/env python3
"""The print room's page in headless chromium against jetdesk-cli serve on the virtual plotter.

One walk through what a pattern maker at another desk does: the queue read-only, the token,
an upload through the page's own file control (a name made of markup, shown as text) that
prints and leaves the queue, an entry printed, held while it prints and printed from a
start position, the history growing. Screenshots go to --out. Every wait is bounded, so a
fault fails the test instead of hanging it.
"""

import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMEDRIVER = "/usr/bin/chromedriver"
SCREEN = (1366, 768)   # the smallest screen the page is made for, pixels
START_S = 20           # serve listening, the page loaded
JOB_S = 60             # one small job on the virtual plotter with its real pauses
STEP_S = 15            # anything the page shows after a click
HELD_FILE = "held.plt"
# A file name made of markup: the page must show it as text and run none of it.
MARKUP_FILE = "<img src=x onerror=window.injected=1>.plt"
COLUMNS = ["是否打印", "文件全名", "打印份数", "尺寸", "备注"]
WAITING, PRINTING, HELD = "等待打印", "打印中", "不打印"


class PrintService:
    """jetdesk-cli serve in a folder of its own; its stdout lines are collected."""

    def __init__(self, cli, root, samples):
        self.cli = cli
        self.root = root
        self.work = os.path.join(root, "work")
        self.papers = os.path.join(root, "papers")
        self.config = os.path.join(root, "config.ini")
        home = os.path.join(root, "home")
        os.makedirs(self.work)
        os.makedirs(home)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"), LC_ALL="C.UTF-8")
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        shutil.copy(os.path.join(samples, "config.ini"), self.config)
        with open(self.config, "a", encoding="utf-8") as config:
            config.write("\n[WEB]\nLISTEN=127.0.0.1:0\n")
        shutil.copy(os.path.join(samples, "alt-dialect.plt"), os.path.join(self.work, HELD_FILE))
        self.lines = queue.Queue()
        self.process = None

    def command(self, *arguments):
        return [self.cli, "--config", self.config, *arguments]

    def start(self):
        self.process = subprocess.Popen(
            self.command("serve", "--virtual-plotter", "--work-dir", self.work, "--paper-dir",
                         self.papers, "--hold-existing"),
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.monotonic() + START_S
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                break
            print("serve:", line)
            if line.startswith("web: http://"):
                return line[len("web: "):]
        raise AssertionError("serve did not say where its page is within %d s" % START_S)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def token(self):
        answer = subprocess.run(self.command("web-token"), env=self.env, capture_output=True,
                                text=True, timeout=STEP_S, check=True)
        return answer.stdout.strip()

    def stop(self):
        if not self.process:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=STEP_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        while not self.lines.empty():
            print("serve:", self.lines.get())


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--lang=zh-CN", "--user-data-dir=" + profile, "--no-first-run"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(START_S)
    driver.set_script_timeout(STEP_S)
    show(driver, SCREEN[1])
    return driver


def show(driver, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": SCREEN[0], "height": height, "deviceScaleFactor": 1,
                            "mobile": False})


class Page:
    def __init__(self, driver, out):
        self.driver = driver
        self.out = out

    def wait(self, what, condition, seconds=STEP_S):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.2).until(
                lambda _: condition())
        except TimeoutException:
            self.screenshot("failed")
            raise AssertionError("%s: not within %d s; queue %s" % (what, seconds, self.queue()))

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def by_id(self, name):
        return self.driver.find_element(By.ID, name)

    def text(self, name):
        return self.run("return document.getElementById(arguments[0]).textContent", name)

    def visible(self, name):
        return self.by_id(name).is_displayed()

    def queue(self):
        """The queue's rows as the page shows them: the texts of their cells."""
        return self.run("return Array.from(document.querySelectorAll('#queue tbody tr'))"
                        ".map((row) => Array.from(row.cells).map((cell) => cell.textContent))")

    def row(self, name):
        return next((row for row in self.queue() if row[1].endswith("/" + name)), None)

    def status(self, name):
        row = self.row(name)
        return row[0] if row else None

    def history(self):
        return self.run("return Array.from(document.querySelectorAll('#history tbody tr'))"
                        ".map((row) => Array.from(row.cells).map((cell) => cell.textContent))")

    def select(self, name):
        for row in self.driver.find_elements(By.CSS_SELECTOR, "#queue tbody tr"):
            if row.find_elements(By.CSS_SELECTOR, "td")[1].text.endswith("/" + name):
                row.click()
                return
        raise AssertionError("%s is not in the queue %s" % (name, self.queue()))

    def command(self, word):
        button = self.driver.find_element(By.CSS_SELECTOR, "#commands button[data-word='%s']" % word)
        self.wait("the command %s enabled" % word, button.is_enabled)
        button.click()

    def screenshot(self, name, whole=False):
        if whole:
            show(self.driver, self.run("return document.documentElement.scrollHeight"))
        self.driver.save_screenshot(os.path.join(self.out, name + ".png"))
        if whole:
            show(self.driver, SCREEN[1])


def check_read_only(page):
    page.wait("the held file listed", lambda: page.status(HELD_FILE) == HELD, START_S)
    titles = page.run("return Array.from(document.querySelectorAll('#queue thead th'))"
                      ".map((cell) => cell.textContent)")
    assert titles == COLUMNS, titles
    assert page.visible("read-only-note"), "no word that the page is read-only"
    assert not page.visible("commands"), "commands offered without a token"
    page.wait("the held file's preview", lambda: page.run(
        "const canvas = document.getElementById('preview');"
        "return !canvas.hidden && canvas.width > 0 && canvas.height > 0"))
    page.wait("the plotter's state", lambda: page.text("plotter") not in ("", "…"))
    page.screenshot("01-read-only")


def give_token(page, token):
    page.by_id("token-button").click()
    page.wait("the token dialog", lambda: page.visible("token"))
    page.by_id("token").send_keys("wrong" + token)
    page.by_id("token-ok").click()
    page.wait("a wrong token refused", lambda: "令牌不对" in page.text("token-error"))
    page.by_id("token").send_keys(token)
    page.by_id("token-ok").click()
    page.wait("the token taken", lambda: page.text("access") == "可操作")
    kept = page.run("return [sessionStorage.getItem('jetdesk-token'), localStorage.length,"
                    " document.cookie]")
    assert kept == [token, 0, ""], "the token is kept elsewhere than the tab: %s" % kept
    assert page.visible("commands") and not page.visible("read-only-note")


def upload_and_print(page, service, local_file):
    page.by_id("file").send_keys(local_file)
    page.wait("the upload placed", lambda: "已放入工作目录" in page.text("uploads"))
    page.wait("the upload printing", lambda: page.status(MARKUP_FILE) == PRINTING, JOB_S)
    page.wait("the job's progress", lambda: page.visible("job-running")
              and page.text("job-file").endswith(MARKUP_FILE))
    assert page.run("return window.injected === undefined"
                    " && !document.querySelector('#queue img, #job-pane img, #preview-pane img')"), \
        "the file name ran as markup"
    page.screenshot("02-printing")
    page.wait("the printed upload gone from the queue", lambda: page.row(MARKUP_FILE) is None,
              JOB_S)
    page.wait("the job in the history", lambda: any(
        row[8].endswith(MARKUP_FILE) and row[3] == "完成" for row in page.history()))
    papers = os.listdir(service.papers) if os.path.isdir(service.papers) else []
    assert MARKUP_FILE + "-1.png" in papers, "no paper from the virtual plotter: %s" % papers


def hold_and_print(page):
    jobs_before = len(page.history())
    page.select(HELD_FILE)
    page.command("print")
    page.wait("the held file printing", lambda: page.status(HELD_FILE) == PRINTING, JOB_S)
    page.command("hold")
    page.wait("the printing file held", lambda: page.status(HELD_FILE) == HELD, JOB_S)
    page.wait("the cancelled job in the history", lambda: len(page.history()) > jobs_before)
    page.command("start")
    page.wait("the start position dialog", lambda: page.visible("start-cm"))
    page.by_id("start-cm").clear()
    page.by_id("start-cm").send_keys("1.5")
    page.screenshot("03-start-position")
    page.by_id("start-ok").click()
    page.wait("the file printing from 1.5 cm", lambda: page.status(HELD_FILE) == PRINTING, JOB_S)
    assert page.row(HELD_FILE)[4] == "从1.50厘米处开始", page.row(HELD_FILE)
    page.wait("bands accepted", lambda: re.match(r"[1-9]\d* / 20$", page.text("job-bands")), JOB_S)
    page.screenshot("04-printing-whole", whole=True)
    # Whether the printed file then goes or stays held is the queue's business (a cancel
    # before leaves its mark on the next job's end); the page shows the job done.
    page.wait("both jobs in the history", lambda: len(page.history()) >= jobs_before + 2, JOB_S)
    results = [(row[3], row[8].endswith("/" + HELD_FILE)) for row in page.history()[:2]]
    assert results == [("完成", True), ("已取消", True)], results
    page.wait("the job's end shown", lambda: page.status(HELD_FILE) != PRINTING
              and page.visible("job-idle"))
    page.screenshot("05-history", whole=True)


def check_console(driver):
    """Nothing the page did or fetched went wrong in the browser's console."""
    entries = driver.get_log("browser")
    for entry in entries:
        print("browser:", entry)
    errors = [entry["message"] for entry in entries if entry["level"] == "SEVERE"]
    if errors:
        raise AssertionError("the browser's console has errors: %s" % errors)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--out", required=True)
    arguments = parser.parse_args()
    shutil.rmtree(arguments.out, ignore_errors=True)
    os.makedirs(arguments.out)
    with tempfile.TemporaryDirectory(prefix="jetdesk-page-") as root:
        service = PrintService(arguments.cli, root, arguments.samples)
        local_file = os.path.join(root, MARKUP_FILE)
        shutil.copy(os.path.join(arguments.samples, "alt-dialect.plt"), local_file)
        driver = None
        try:
            url = service.start()
            driver = browser(os.path.join(root, "profile"))
            page = Page(driver, arguments.out)
            driver.get(url)
            check_read_only(page)
            give_token(page, service.token())
            upload_and_print(page, service, local_file)
            hold_and_print(page)
            check_console(driver)
        finally:
            if driver:
                for entry in driver.get_log("browser"):
                    print("browser:", entry)
                driver.quit()
            service.stop()
    print("page test: passed; screenshots in", arguments.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
