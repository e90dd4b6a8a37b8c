// Lists the workspace's collections with their counts through the bridge and
// redraws after every change event.
const bridge = window.__ZARN_INTERNALS__;
const status = document.getElementById("status");
const list = document.getElementById("collections");

function label(doc) {
  if (doc && typeof doc === "object") {
    for (const key of ["name", "title", "label", "id"]) {
      if (typeof doc[key] === "string" && doc[key] !== "") return doc[key];
    }
  }
  return "?";
}

function draw(state) {
  const rows = [];
  for (const [name, docs] of Object.entries(state)) {
    if (!Array.isArray(docs) || name === "running") continue;
    const li = document.createElement("li");
    li.dataset.collection = name;
    const count = document.createElement("span");
    count.className = "count";
    count.textContent = String(docs.length);
    li.append(count, name);
    if (docs.length > 0) {
      const labels = document.createElement("span");
      labels.className = "labels";
      labels.textContent = ": " + docs.slice(0, 5).map(label).join(", ");
      li.append(labels);
    }
    rows.push(li);
  }
  list.replaceChildren(...rows);
  const settings = state.settings && typeof state.settings === "object" ? state.settings : {};
  status.textContent = `${rows.length} collections, ${Object.keys(settings).length} settings.`;
}

async function load() {
  try {
    draw(await bridge.invoke("get_state", {}));
  } catch (error) {
    status.textContent = `The workspace could not be read: ${error}`;
  }
}

if (bridge) {
  bridge.listen("zdx:changed", load);
  load();
} else {
  status.textContent = "This page needs the Zarn window.";
}
