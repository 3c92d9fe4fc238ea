// The print room's page: the queue as the window lists it, the running job, the selected
// entry's preview, the history with reprint, paper and ink per day, uploads, and the
// queue's commands once a token is given. Updates arrive on the event stream; while it is
// down the page polls. Every text from the server goes in as text, never as markup.
"use strict";

const kTokenKey = "jetdesk-token";  // sessionStorage only: the token dies with the tab
const kPollMs = 2000;               // polling while the event stream is down
const kStatusMs = 5000;             // the plotter's state is not on the stream
const kStreamRetryMs = 10000;       // a dropped stream is tried again after this
const kStreamSilenceMs = 40000;     // the server says something every 15 s at least
const kCommandSettleMs = 300;       // a command runs on the service's thread soon after
const kHistoryLimit = 20;           // jobs shown in the history
const kChartDays = 14;              // days in the chart
const kDayMs = 24 * 3600 * 1000;
const kToastMs = 5000;

// The history's columns, as the history dialog shows them.
const kHistoryColumns = ["编号", "开始时间", "结束时间", "结果", "已打印/总段数", "纸长(米)", "份数",
                         "起始位置(厘米)", "文件"];
// A job's result as the history dialog words it; a job without a result still prints.
const kResultTexts = {
  "completed": "完成",
  "cancelled": "已取消",
  "controller-ended": "控制器结束",
  "link-lost": "连接断开",
  "abandoned": "未完成",
};
const kRunningText = "打印中";
const kStartingText = "准备中";  // a printing entry whose job has not reported yet
// What an upload's refusal means, by HTTP status, when the server does not say.
const kUploadRefusals = {
  400: "文件名无效",
  401: "需要令牌",
  403: "令牌不对",
  409: "打印服务没有工作目录",
  413: "文件太大",
  415: "不是打印文件的类型",
  422: "内容不是打印文件",
};
// The queue's command for a start position (the window's menu has it, not the context
// menu, so the server may leave it out of its list) and the history dialog's reprint.
const kStartWord = "start";
const kStartTitle = "从指定位置打印";
const kReprintTitle = "重新打印";

const page = {
  columns: [],         // the queue's column titles
  commands: [],        // [{word, title}] of the context menu
  entries: [],         // the queue's entries in print order
  job: null,           // the running job, or null
  selectedId: null,    // the entry the preview and the commands act on
  previewMode: "print",
  previewKey: "",      // what the shown preview was made of
  live: false,         // the event stream is up
  granted: false,      // a token was given and not refused
  days: [],            // paper and ink per day, as /totals gave them last
};

const $ = (id) => document.getElementById(id);

function token() {
  return sessionStorage.getItem(kTokenKey) || "";
}

function authHeaders(extra) {
  const headers = new Headers(extra || {});
  if (token()) headers.set("Authorization", "Bearer " + token());
  return headers;
}

// A request to the API with the token when there is one. A 401 or 403 means the token is
// missing or wrong: it is forgotten and the page asks for it.
async function api(path, options) {
  const init = Object.assign({ cache: "no-store" }, options || {});
  init.headers = authHeaders(init.headers);
  const answer = await fetch(path, init);
  if (answer.status === 401 || answer.status === 403) refused();
  return answer;
}

async function apiJson(path) {
  const answer = await api(path);
  if (!answer.ok) throw new Error(path + ": " + answer.status);
  return answer.json();
}

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (className) node.className = className;
  return node;
}

let toastTimer = 0;
function toast(text) {
  const box = $("toast");
  box.textContent = text;
  box.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { box.hidden = true; }, kToastMs);
}

// ---- the token ------------------------------------------------------------------------

function refused() {
  const hadToken = token() !== "";
  if (hadToken) {
    sessionStorage.removeItem(kTokenKey);
    setGranted(false);
  }
  askToken(hadToken ? "令牌不对，请重新输入" : "请输入令牌");
}

function setGranted(granted) {
  page.granted = granted;
  $("access").textContent = granted ? "可操作" : "只读";
  $("access").classList.toggle("granted", granted);
  $("token-button").textContent = granted ? "退出" : "输入令牌";
  $("read-only-note").hidden = granted;
  $("drop").classList.toggle("disabled", !granted);
  $("file").disabled = !granted;
  $("menu-hint").hidden = !granted;
  $("drop-text").textContent = granted ? "把打印文件拖到这里，或" : "上传文件需要令牌";
  renderQueue();
  renderCommands();
  refreshHistory();
}

function askToken(why) {
  const dialog = $("token-dialog");
  if (dialog.open) return;
  $("token-error").textContent = why || "";
  $("token").value = "";
  dialog.returnValue = "";
  dialog.showModal();
}

// A token is kept only once the server takes it: /status says whether it did.
async function tryToken(candidate) {
  const answer = await fetch("api/v1/status", {
    cache: "no-store",
    headers: { "Authorization": "Bearer " + candidate },
  }).catch(() => null);
  if (!answer || answer.status === 401 || answer.status === 403) return false;
  if (answer.ok) {
    const status = await answer.json().catch(() => ({}));
    if (status.readOnly === true) return false;
  }
  return true;
}

$("token-dialog").addEventListener("close", async () => {
  const dialog = $("token-dialog");
  const candidate = $("token").value.trim();
  $("token").value = "";
  if (dialog.returnValue !== "ok" || candidate === "") return;
  if (!(await tryToken(candidate))) {
    askToken("令牌不对，请重新输入");
    return;
  }
  sessionStorage.setItem(kTokenKey, candidate);
  setGranted(true);
  refreshAll();
  connectStream();
});

$("token-button").addEventListener("click", () => {
  if (page.granted) {
    sessionStorage.removeItem(kTokenKey);
    setGranted(false);
  } else {
    askToken("");
  }
});

// ---- the queue --------------------------------------------------------------------------

function selectedEntry() {
  return page.entries.find((entry) => entry.id === page.selectedId) || null;
}

// Which commands the service enables for `entry` (the window's menu rules, sent with
// every entry).
function commandEnabled(word, entry) {
  return Boolean(entry && Array.isArray(entry.commands) && entry.commands.includes(word));
}

// Says why the service refused a command: its reason (409), or what else went wrong.
async function sayRefusal(answer, what) {
  if (!answer) {
    toast("打印服务没有回应");
  } else if (answer.status === 404) {
    toast("该文件已不在打印列表中");
  } else if (answer.status === 409) {
    const body = await answer.json().catch(() => ({}));
    toast(what + "：" + (body.error || answer.status));
  } else if (!answer.ok && answer.status !== 401 && answer.status !== 403) {
    toast(what + "（" + answer.status + "）");
  }
}

function allCommands() {
  const commands = page.commands.slice();
  if (!commands.some((command) => command.word === kStartWord)) {
    commands.push({ word: kStartWord, title: kStartTitle });
  }
  return commands;
}

async function runCommand(word, entry) {
  if (!entry || !commandEnabled(word, entry)) return;
  if (word === kStartWord) {
    askStart(entry);
    return;
  }
  const path = "api/v1/queue/" + entry.id + "/" + word;
  const answer = await api(path, { method: "POST" }).catch(() => null);
  await sayRefusal(answer, "命令未执行");
  if (!page.live) setTimeout(refreshQueue, kCommandSettleMs);
}

function askStart(entry) {
  $("start-file").textContent = entry.file;
  $("start-cm").value = entry.startCm === null || entry.startCm === undefined ? "" : entry.startCm;
  $("start-dialog").dataset.id = entry.id;
  $("start-dialog").returnValue = "";
  $("start-dialog").showModal();
}

$("start-dialog").addEventListener("close", async () => {
  const dialog = $("start-dialog");
  const cm = Number($("start-cm").value);
  if (dialog.returnValue !== "ok" || !Number.isFinite(cm) || cm < 0) return;
  const path = "api/v1/queue/" + dialog.dataset.id + "/start?cm=" + encodeURIComponent(cm);
  const answer = await api(path, { method: "POST" }).catch(() => null);
  await sayRefusal(answer, "起始位置未设置");
  if (!page.live) setTimeout(refreshQueue, kCommandSettleMs);
});

// The command buttons stay the same elements while the commands do (a button rebuilt under
// the pointer between press and release would lose the click); only their state follows
// the selected entry.
function renderCommands() {
  const bar = $("commands");
  bar.hidden = !page.granted;
  if (!page.granted) {
    bar.replaceChildren();
    delete bar.dataset.words;
    return;
  }
  const commands = allCommands();
  const words = commands.map((command) => command.word).join(" ");
  if (bar.dataset.words !== words) {
    bar.replaceChildren();
    for (const command of commands) {
      const button = element("button", command.title);
      button.type = "button";
      button.dataset.word = command.word;
      button.addEventListener("click", () => runCommand(command.word, selectedEntry()));
      bar.appendChild(button);
    }
    bar.dataset.words = words;
  }
  const entry = selectedEntry();
  for (const button of bar.children) {
    button.disabled = !commandEnabled(button.dataset.word, entry);
  }
}

function renderQueueHead() {
  const head = document.querySelector("#queue thead tr");
  if (head.children.length > 0 || page.columns.length === 0) return;
  for (const title of page.columns) head.appendChild(element("th", title));
}

function queueRow(entry) {
  const row = element("tr");
  row.dataset.id = entry.id;
  if (entry.id === page.selectedId) row.classList.add("selected");
  const status = element("td", null, "nowrap");
  status.appendChild(element("span", entry.statusText, "status " + entry.status));
  row.appendChild(status);
  const file = element("td", entry.file, "path");
  if (entry.printedBefore) file.title = entry.printedBefore;
  row.appendChild(file);
  row.appendChild(element("td", entry.copies, "number"));
  row.appendChild(element("td", entry.sizeText, "nowrap"));
  row.appendChild(element("td", entry.remark, "nowrap"));
  row.addEventListener("click", () => select(entry.id));
  row.addEventListener("dblclick", () => {
    select(entry.id);
    setPreviewMode("drawing");
  });
  row.addEventListener("contextmenu", (event) => {
    event.preventDefault();
    select(entry.id);
    if (page.granted) openMenu(event.clientX, event.clientY);
  });
  return row;
}

function renderQueue() {
  renderQueueHead();
  if (page.selectedId !== null && !selectedEntry()) page.selectedId = null;
  if (page.selectedId === null && page.entries.length > 0) {
    const printing = page.entries.find((entry) => entry.status === "printing");
    page.selectedId = (printing || page.entries[0]).id;
  }
  $("queue").querySelector("tbody").replaceChildren(...page.entries.map(queueRow));
  $("queue").hidden = page.entries.length === 0;
  $("queue-empty").hidden = page.entries.length > 0;
  $("queue-count").textContent = page.entries.length > 0 ? page.entries.length + " 个文件" : "";
  renderCommands();
  renderPreview();
  renderJob();
}

function select(id) {
  if (page.selectedId === id) return;
  page.selectedId = id;
  for (const row of document.querySelectorAll("#queue tbody tr")) {
    row.classList.toggle("selected", Number(row.dataset.id) === id);
  }
  renderCommands();
  renderPreview();
}

async function refreshQueue() {
  try {
    const queue = await apiJson("api/v1/queue");
    page.columns = queue.columns;
    page.commands = queue.commands;
    page.entries = queue.entries;
    renderQueue();
  } catch (error) {
    // The service may be restarting; the next poll or the stream brings the queue.
  }
}

// ---- the context menu -----------------------------------------------------------------

function openMenu(x, y) {
  const menu = $("menu");
  const entry = selectedEntry();
  menu.replaceChildren();
  for (const command of allCommands()) {
    const item = element("li", command.title);
    item.setAttribute("role", "menuitem");
    if (!commandEnabled(command.word, entry)) item.classList.add("disabled");
    item.addEventListener("click", () => {
      closeMenu();
      runCommand(command.word, entry);
    });
    menu.appendChild(item);
  }
  menu.hidden = false;
  const width = menu.offsetWidth;
  const height = menu.offsetHeight;
  menu.style.left = Math.min(x, window.innerWidth - width - 4) + "px";
  menu.style.top = Math.min(y, window.innerHeight - height - 4) + "px";
}

function closeMenu() {
  $("menu").hidden = true;
}

document.addEventListener("click", (event) => {
  if (!$("menu").contains(event.target)) closeMenu();
});
document.addEventListener("keydown", (event) => {
  if (event.key === "Escape") closeMenu();
});
window.addEventListener("blur", closeMenu);

// ---- the running job --------------------------------------------------------------------

function duration(seconds) {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return "未知";
  const whole = Math.max(0, Math.round(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  if (hours > 0) return hours + "小时" + minutes + "分";
  if (minutes > 0) return minutes + "分" + rest + "秒";
  return rest + "秒";
}

function renderJob() {
  let job = page.job;
  if (!job) {
    // Between the entry's start and the job's first progress, or from a server that does
    // not tell: the printing entry, without figures.
    const printing = page.entries.find((entry) => entry.status === "printing");
    if (printing) job = { file: printing.file, percent: null };
  }
  $("job-idle").hidden = Boolean(job);
  $("job-running").hidden = !job;
  if (!job) {
    const waiting = page.entries.filter((entry) => entry.status === "waiting").length;
    $("job-idle").textContent =
        waiting > 0 ? "没有正在打印的作业，" + waiting + " 个文件等待打印" : "没有正在打印的作业";
    return;
  }
  const percent = Number.isFinite(job.percent) ? Math.max(0, Math.min(100, job.percent)) : 0;
  $("job-file").textContent = job.file;
  $("job-bar").style.width = percent + "%";
  $("job-percent").textContent = Number.isFinite(job.percent) ? percent + "%" : kStartingText;
  document.querySelector("#job-running .progress").setAttribute("aria-valuenow", percent);
  $("job-bands").textContent =
      job.bands !== undefined ? (job.bandsAccepted || 0) + " / " + job.bands : "—";
  $("job-frames").textContent = job.frames !== undefined ? job.frames : "—";
  $("job-elapsed").textContent = job.elapsedS !== undefined ? duration(job.elapsedS) : "—";
  $("job-left").textContent = job.leftS !== undefined ? duration(job.leftS) : "—";
}

async function refreshJob() {
  try {
    const answer = await api("api/v1/job");
    if (answer.ok) {
      const ended = page.job !== null;
      page.job = await answer.json();
      // Polling sees a job's end only as its going away.
      if (ended && page.job === null) historyChanged();
    }
  } catch (error) {
    // Tried again with the next poll.
  }
  renderJob();
}

// ---- the preview --------------------------------------------------------------------------

function previewWidth() {
  const box = $("preview-box");
  const width = Math.round(box.clientWidth * (window.devicePixelRatio || 1));
  return Math.max(64, Math.min(2048, width || 400));
}

function setPreviewMode(mode) {
  page.previewMode = mode;
  for (const button of document.querySelectorAll("#preview-modes button")) {
    button.classList.toggle("chosen", button.dataset.mode === mode);
  }
  renderPreview();
}

for (const button of document.querySelectorAll("#preview-modes button")) {
  button.addEventListener("click", () => setPreviewMode(button.dataset.mode));
}

// The picture is fetched with the token (which an <img> could not send) and drawn on a
// canvas (the page's content rules admit no image from a blob). It is fetched again only
// when what it shows may have changed.
async function renderPreview(force) {
  const entry = selectedEntry();
  const canvas = $("preview");
  const none = $("preview-none");
  $("preview-name").textContent = entry ? baseName(entry.file) : "";
  if (!entry) {
    page.previewKey = "";
    canvas.hidden = true;
    none.hidden = false;
    none.textContent = page.entries.length > 0 ? "选中打印列表中的文件即可预览"
                                               : "打印列表为空，没有可预览的文件";
    return;
  }
  const width = previewWidth();
  const size = entry.size ? entry.size.widthM + "x" + entry.size.lengthM : "";
  const key = [entry.id, page.previewMode, width, entry.startCm, size].join("|");
  if (key === page.previewKey && !force) return;
  page.previewKey = key;
  const path =
      "api/v1/queue/" + entry.id + "/preview.png?width=" + width + "&mode=" + page.previewMode;
  try {
    const answer = await api(path);
    if (!answer.ok) throw new Error(String(answer.status));
    const picture = await createImageBitmap(await answer.blob());
    if (page.previewKey !== key) return;  // a later choice overtook this one
    canvas.width = picture.width;
    canvas.height = picture.height;
    canvas.getContext("2d").drawImage(picture, 0, 0);
    picture.close();
    canvas.hidden = false;
    none.hidden = true;
  } catch (error) {
    if (page.previewKey !== key) return;
    canvas.hidden = true;
    none.hidden = false;
    none.textContent = "无法预览该文件";
  }
}

function baseName(path) {
  return String(path).split(/[\\/]/).pop();
}

let resizeTimer = 0;
window.addEventListener("resize", () => {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(() => {
    renderPreview();
    drawChart(page.days);
  }, 300);
  closeMenu();
});

// ---- uploads ------------------------------------------------------------------------------

// One file after the other; XMLHttpRequest for its progress on large markers.
function uploadOne(file, line) {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    request.open("POST", "api/v1/files?name=" + encodeURIComponent(file.name));
    if (token()) request.setRequestHeader("Authorization", "Bearer " + token());
    request.upload.addEventListener("progress", (event) => {
      if (!event.lengthComputable) return;
      const percent = Math.floor((event.loaded * 100) / event.total);
      line.textContent = file.name + "：上传中 " + percent + "%";
    });
    request.addEventListener("load", () => {
      if (request.status === 201) {
        let placed = file.name;
        try {
          placed = JSON.parse(request.responseText).file || placed;
        } catch (error) {
          // The name it was sent with will do.
        }
        line.textContent = file.name + "：已放入工作目录 " + placed;
        line.className = "done";
      } else {
        let why = kUploadRefusals[request.status] || "打印服务回答 " + request.status;
        try {
          why = JSON.parse(request.responseText).error || why;
        } catch (error) {
          // A refusal without a JSON body keeps the status's meaning.
        }
        line.textContent = file.name + "：上传失败，" + why;
        line.className = "failed";
        if (request.status === 401 || request.status === 403) refused();
      }
      resolve();
    });
    request.addEventListener("error", () => {
      line.textContent = file.name + "：上传失败，打印服务没有回应";
      line.className = "failed";
      resolve();
    });
    request.send(file);
  });
}

async function upload(files) {
  if (!page.granted) {
    askToken("上传文件需要令牌");
    return;
  }
  const list = $("uploads");
  for (const file of Array.from(files)) {
    const line = element("li", file.name + "：等待上传");
    list.prepend(line);
    while (list.children.length > 6) list.lastChild.remove();
    await uploadOne(file, line);
  }
  if (!page.live) refreshQueue();
}

$("file").addEventListener("change", (event) => {
  upload(event.target.files).then(() => { event.target.value = ""; });
});
const drop = $("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  upload(event.dataTransfer.files);
});

// ---- the history -----------------------------------------------------------------------

// "2026-01-02T03:04:05+08:00" as the history dialog shows it, "2026-01-02 03:04".
function shortTime(text) {
  return text ? String(text).slice(0, 16).replace("T", " ") : "";
}

async function reprint(job) {
  const path = "api/v1/history/" + job.id + "/reprint";
  const answer = await api(path, { method: "POST" }).catch(() => null);
  const name = baseName(job.file);
  if (answer && answer.ok) {
    toast("已将 " + name + " 放回打印列表");
  } else if (answer && answer.status === 409) {
    toast("无法重新打印 " + name + "：文件已删除或已改动");
  } else if (answer && answer.status === 404) {
    toast("无法重新打印 " + name + "：没有这条记录");
  } else if (!answer || (answer.status !== 401 && answer.status !== 403)) {
    toast("无法重新打印 " + name + "（" + (answer ? answer.status : "没有回应") + "）");
  }
  if (!page.live) setTimeout(refreshQueue, kCommandSettleMs);
}

function historyRow(job) {
  const row = element("tr");
  const result = job.result ? kResultTexts[job.result] || job.result : kRunningText;
  row.appendChild(element("td", job.id, "number"));
  row.appendChild(element("td", shortTime(job.started), "nowrap"));
  row.appendChild(element("td", shortTime(job.ended), "nowrap"));
  row.appendChild(element("td", result, "nowrap"));
  row.appendChild(element("td", job.bandsAccepted + "/" + job.bandsTotal, "number"));
  row.appendChild(element("td", Number(job.paperM).toFixed(2), "number"));
  row.appendChild(element("td", job.copies, "number"));
  row.appendChild(element("td", Number(job.startCm).toFixed(1), "number"));
  row.appendChild(element("td", job.file, "path"));
  if (page.granted) {
    const cell = element("td", null, "nowrap");
    const button = element("button", kReprintTitle);
    button.type = "button";
    button.addEventListener("click", () => reprint(job));
    cell.appendChild(button);
    row.appendChild(cell);
  }
  return row;
}

async function refreshHistory() {
  try {
    const history = await apiJson("api/v1/history?limit=" + kHistoryLimit);
    const head = document.querySelector("#history thead tr");
    head.replaceChildren(...kHistoryColumns.map((title) => element("th", title)));
    if (page.granted) head.appendChild(element("th", ""));
    $("history").querySelector("tbody").replaceChildren(...history.jobs.map(historyRow));
    $("history").hidden = history.jobs.length === 0;
    $("history-empty").hidden = history.jobs.length > 0;
  } catch (error) {
    // Tried again with the next job's end.
  }
}

// ---- paper and ink per day ----------------------------------------------------------------

const kSvg = "http://www.w3.org/2000/svg";

function svg(tag, attributes, text) {
  const node = document.createElementNS(kSvg, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

function localDay(ms) {
  const day = new Date(ms);
  const two = (n) => String(n).padStart(2, "0");
  return day.getFullYear() + "-" + two(day.getMonth() + 1) + "-" + two(day.getDate());
}

// A round step for an axis from 0 to `top` in about four steps; 1 for an axis of zeros.
function axisStep(top) {
  if (!(top > 0)) return 1;
  const rough = top / 4;
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  for (const factor of [1, 2, 2.5, 5, 10]) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

function axisLabel(value) {
  return Number(value.toPrecision(3)).toString();
}

// Bars of paper (left axis) and a line of ink (right axis) for each of the last days,
// days without jobs included.
function drawChart(days) {
  const chart = $("chart");
  const width = Math.max(chart.clientWidth, 300);
  const box = { left: 44, right: width - 44, top: 12, bottom: chart.clientHeight - 24 };
  chart.setAttribute("viewBox", "0 0 " + width + " " + chart.clientHeight);
  const byDay = new Map(days.map((day) => [day.day, day]));
  const now = Date.now();
  const shown = [];
  for (let back = kChartDays - 1; back >= 0; back--) {
    const name = localDay(now - back * kDayMs);
    const day = byDay.get(name) || { paperM: 0, dots: [] };
    const dots = (day.dots || []).reduce((sum, count) => sum + count, 0);
    shown.push({ name, paperM: day.paperM, inkM: dots / 1e6 });
  }
  const paperStep = axisStep(Math.max(...shown.map((day) => day.paperM)));
  const inkStep = axisStep(Math.max(...shown.map((day) => day.inkM)));
  const height = box.bottom - box.top;
  const slot = (box.right - box.left) / shown.length;
  const nodes = [];
  for (let i = 0; i <= 4; i++) {
    const y = box.bottom - (height * i) / 4;
    nodes.push(svg("line", { x1: box.left, x2: box.right, y1: y, y2: y, class: "grid" }));
    nodes.push(svg("text", { x: box.left - 6, y: y + 4, "text-anchor": "end" },
                   axisLabel(paperStep * i)));
    nodes.push(svg("text", { x: box.right + 6, y: y + 4 }, axisLabel(inkStep * i)));
  }
  const inkPoints = [];
  shown.forEach((day, i) => {
    const x = box.left + slot * i;
    const barHeight = (height * day.paperM) / (paperStep * 4);
    const bar = svg("rect", { x: x + slot * 0.2, y: box.bottom - barHeight, width: slot * 0.6,
                              height: barHeight, class: "paper" });
    bar.appendChild(svg("title", {}, day.name + "：纸长 " + day.paperM.toFixed(2) + " 米，墨水 " +
                                     day.inkM.toFixed(2) + " 百万墨点"));
    nodes.push(bar);
    const y = box.bottom - (height * day.inkM) / (inkStep * 4);
    inkPoints.push((x + slot / 2).toFixed(1) + "," + y.toFixed(1));
    nodes.push(svg("circle", { cx: x + slot / 2, cy: y, r: 2.5, class: "ink-dot" }));
    if (slot >= 48 || i % 2 === (shown.length - 1) % 2) {
      nodes.push(svg("text", { x: x + slot / 2, y: box.bottom + 16, "text-anchor": "middle" },
                     day.name.slice(5)));
    }
  });
  nodes.push(svg("polyline", { points: inkPoints.join(" "), class: "ink" }));
  if (shown.every((day) => day.paperM === 0 && day.inkM === 0)) {
    nodes.push(svg("text", { x: (box.left + box.right) / 2, y: box.top + height / 2,
                             "text-anchor": "middle", class: "nothing" },
                   "最近 " + kChartDays + " 天没有打印"));
  }
  chart.replaceChildren(...nodes);
}

async function refreshTotals() {
  const since = new Date(Date.now() - (kChartDays - 1) * kDayMs);
  since.setHours(0, 0, 0, 0);
  try {
    const totals = await apiJson("api/v1/totals?since=" + since.getTime());
    page.days = totals.days;
  } catch (error) {
    // The chart keeps what it had.
  }
  drawChart(page.days);
}

// ---- the plotter --------------------------------------------------------------------------

// The plotter's state in words, from the values of /status.
const kJobStateWords = { idle: "空闲", starting: "准备打印", printing: "打印中", ending: "结束作业" };
function statusText(status) {
  let text = status.plotter === "online" ? "联机" : "脱机";
  if (kJobStateWords[status.jobState]) text += " · " + kJobStateWords[status.jobState];
  if (status.raster) text += " · X=" + status.raster.x + ", Y=" + status.raster.y;
  return text;
}

async function refreshStatus() {
  const pill = $("plotter");
  try {
    const status = await apiJson("api/v1/status");
    pill.textContent = statusText(status);
    pill.className = "pill " + (status.plotter === "online" ? "online" : "offline");
    if (status.version) $("version").textContent = "Jetdesk " + status.version;
  } catch (error) {
    pill.textContent = "打印服务没有回应";
    pill.className = "pill offline";
  }
}

// ---- live updates -------------------------------------------------------------------------

// The stream is read with fetch rather than EventSource, which cannot send the token that a
// reader on another computer needs.
let stream = null;      // the AbortController of the open stream
let pollTimer = 0;
let retryTimer = 0;
let historyTimer = 0;

function setLive(live) {
  page.live = live;
  $("live").textContent = live ? "实时" : "轮询";
  $("live").classList.toggle("polling", !live);
  clearInterval(pollTimer);
  if (!live) pollTimer = setInterval(poll, kPollMs);
}

function poll() {
  refreshQueue();
  refreshJob();
}

// The history and the chart after a job's end, once for a burst of events.
function historyChanged() {
  clearTimeout(historyTimer);
  historyTimer = setTimeout(() => {
    refreshHistory();
    refreshTotals();
  }, kCommandSettleMs);
}

function applyEvent(name, data) {
  switch (name) {
    case "hello":
      page.entries = data.queue || [];
      page.job = data.job || null;
      renderQueue();
      renderJob();
      break;
    case "entry-added":
    case "entry-moved":
      page.entries = page.entries.filter((entry) => entry.id !== data.entry.id);
      page.entries.splice(data.row, 0, data.entry);
      renderQueue();
      break;
    case "entry-changed":
      page.entries = page.entries.map((entry) => (entry.id === data.entry.id ? data.entry : entry));
      renderQueue();
      break;
    case "entry-removed":
      page.entries = page.entries.filter((entry) => entry.id !== data.entry.id);
      renderQueue();
      break;
    case "job-progress":
      page.job = data;
      renderJob();
      break;
    case "job-ended":
      page.job = null;
      renderJob();
      toast(baseName(data.file) + "：" + (kResultTexts[data.result] || data.result));
      historyChanged();
      break;
  }
}

// One block of the stream: "event:" and "data:" lines; lines starting with ':' are
// comments (the keep-alive).
function dispatchBlock(block) {
  let name = "message";
  const data = [];
  for (const line of block.split("\n")) {
    if (line.startsWith(":")) continue;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    const value = colon < 0 ? "" : line.slice(colon + 1).replace(/^ /, "");
    if (field === "event") name = value;
    if (field === "data") data.push(value);
  }
  if (data.length === 0) return;
  try {
    applyEvent(name, JSON.parse(data.join("\n")));
  } catch (error) {
    // A block the page does not understand is left out; the next poll or hello mends it.
  }
}

async function readStream(controller) {
  const answer = await api("api/v1/events", {
    signal: controller.signal,
    headers: { "Accept": "text/event-stream" },
  });
  if (!answer.ok || !answer.body) throw new Error("events: " + answer.status);
  setLive(true);
  const reader = answer.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = "";
  let silence = setTimeout(() => controller.abort(), kStreamSilenceMs);
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      clearTimeout(silence);
      silence = setTimeout(() => controller.abort(), kStreamSilenceMs);
      buffer = (buffer + value).replace(/\r\n?/g, "\n");
      let end;
      while ((end = buffer.indexOf("\n\n")) >= 0) {
        dispatchBlock(buffer.slice(0, end));
        buffer = buffer.slice(end + 2);
      }
    }
  } finally {
    clearTimeout(silence);
  }
}

// Opens the stream (again); when it fails or ends the page polls, and tries the stream
// again a little later.
function connectStream() {
  if (stream) stream.abort();
  clearTimeout(retryTimer);
  const controller = new AbortController();
  stream = controller;
  readStream(controller).catch(() => {}).finally(() => {
    if (stream !== controller) return;  // replaced by a newer stream
    stream = null;
    setLive(false);
    poll();
    retryTimer = setTimeout(connectStream, kStreamRetryMs);
  });
}

// ---- start --------------------------------------------------------------------------------

function refreshAll() {
  refreshQueue();
  refreshJob();
  refreshStatus();
  refreshHistory();
  refreshTotals();
}

setGranted(token() !== "");
setLive(false);
refreshAll();
connectStream();
setInterval(refreshStatus, kStatusMs);
