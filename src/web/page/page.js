// The print room's page: the queue as the window lists it, refreshed every two seconds, and
// uploads (the file control or a file dropped on the area) with the token, which is asked
// once and kept for this browser tab only.
"use strict";

const kRefreshMs = 2000;
// The service runs a command on its own thread soon after it is accepted.
const kCommandSettleMs = 300;
const tokenKey = "jetdesk-token";

function token() {
  return sessionStorage.getItem(tokenKey) || "";
}

function cell(row, text) {
  const td = document.createElement("td");
  td.textContent = text;
  row.appendChild(td);
}

// The context menu's commands as buttons; only with a token, since the server refuses
// changes without one.
function commandCell(id, commands) {
  const td = document.createElement("td");
  for (const command of commands) {
    const button = document.createElement("button");
    button.textContent = command.title;
    button.addEventListener("click", async () => {
      await fetch("api/v1/queue/" + id + "/" + command.word, {
        method: "POST",
        headers: { "Authorization": "Bearer " + token() },
      });
      setTimeout(refreshQueue, kCommandSettleMs);
    });
    td.appendChild(button);
  }
  return td;
}

async function refreshQueue() {
  try {
    const answer = await fetch("api/v1/queue", { cache: "no-store" });
    if (!answer.ok) return;
    const queue = await answer.json();
    const head = document.querySelector("#queue thead tr");
    if (head.children.length === 0) {
      for (const title of queue.columns) {
        const th = document.createElement("th");
        th.textContent = title;
        head.appendChild(th);
      }
    }
    if (token() && head.children.length === queue.columns.length) {
      head.appendChild(document.createElement("th"));  // above the command buttons
    }
    const body = document.querySelector("#queue tbody");
    body.replaceChildren();
    for (const entry of queue.entries) {
      const row = document.createElement("tr");
      row.className = entry.status;
      for (const text of [entry.statusText, entry.file, String(entry.copies), entry.sizeText,
                          entry.remark]) {
        cell(row, text);
      }
      if (token()) row.appendChild(commandCell(entry.id, queue.commands));
      body.appendChild(row);
    }
  } catch (error) {
    // The service may be restarting; the next refresh tries again.
  }
}

async function upload(files) {
  const result = document.getElementById("upload-result");
  for (const file of files) {
    const answer = await fetch("api/v1/files?name=" + encodeURIComponent(file.name), {
      method: "POST",
      headers: { "Authorization": "Bearer " + token() },
      body: file,
    });
    const reply = await answer.json().catch(() => ({}));
    result.textContent = file.name + ": " + (answer.ok ? reply.file : (reply.error || answer.status));
  }
  refreshQueue();
}

document.getElementById("token-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const field = document.getElementById("token");
  sessionStorage.setItem(tokenKey, field.value.trim());
  field.value = "";
  refreshQueue();
});
document.getElementById("file").addEventListener("change", (event) => upload(event.target.files));
const area = document.getElementById("upload");
area.addEventListener("dragover", (event) => { event.preventDefault(); area.classList.add("over"); });
area.addEventListener("dragleave", () => area.classList.remove("over"));
area.addEventListener("drop", (event) => {
  event.preventDefault();
  area.classList.remove("over");
  upload(event.dataTransfer.files);
});

refreshQueue();
setInterval(refreshQueue, kRefreshMs);
