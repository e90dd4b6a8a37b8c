// The page side of the bridge, injected before any page script runs. The key
// stays inside this closure; the page only sees invoke and listen.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.zarn;
  if (!channel || window.__ZARN_INTERNALS__) return;

  const key = "@ZARN_BRIDGE_KEY@";
  // Taken now, so that page scripts that replace them later change nothing here.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const listeners = new Map();

  const sentence = (error) =>
    typeof error === "string" ? error : String((error && error.message) || error);
  const noAnswer = "the call ended without an answer";
  // The native side's bound. A call nested far deeper never reaches it (WebKit drops the
  // message and the promise would never settle), so it is refused here first.
  const maxDepth = 512;
  const tooDeep = "that JSON nests deeper than 512 levels";

  // Whether the value's JSON text, placed `depth` levels down, opens more than maxDepth
  // arrays and objects at once. A list instead of recursion: such a value can be deeper
  // than the page's own stack; an object met again is walked again only when met deeper.
  function nestsTooDeep(value, depth) {
    const reached = new Map();
    const todo = [value, depth];
    while (todo.length > 0) {
      const level = todo.pop();
      const item = todo.pop();
      if (item === null || typeof item !== "object") continue;
      if (level >= maxDepth) return true;
      if (reached.get(item) >= level) continue;
      reached.set(item, level);
      for (const child of Array.isArray(item) ? item : Object.values(item)) todo.push(child, level + 1);
    }
    return false;
  }

  function send(message) {
    let sent;
    try {
      sent = post(message);
    } catch (error) {
      return Promise.reject(sentence(error));
    }
    return sent.then(
      // A value comes as its JSON text; a failure rejects with its sentence.
      (reply) => {
        if (typeof reply !== "string") throw noAnswer;
        try {
          return parse(reply);
        } catch (_) {
          throw noAnswer;
        }
      },
      (error) => {
        throw sentence(error);
      },
    );
  }

  // Workspace loads carry only what changed since the last answer held here;
  // unchanged documents, collections and settings stay the same objects.
  let held = null; // { gen, state }
  let loading = 0; // loads under way
  let covered = 0; // the newest change announcement a loaded workspace covers
  let waiting = 0; // the newest announcement that arrived during a load
  // Loads go one at a time: the native side answers against the last answer it
  // sent, so a load sent beside another would come back whole.
  let queue = Promise.resolve();

  // A part ({later, events_from, events_to}) is a first load's: what its first screen
  // needs, answered whole, with the collections still to come named as pending.
  function queueLoad(part) {
    loading += 1; // a waiting load covers announcements as one under way does
    const run = queue.then(() => {
      loading -= 1;
      return loadState(false, part);
    });
    queue = run.then(
      () => {},
      () => {},
    );
    return run;
  }

  function rebuild(reply, base) {
    const state = {};
    for (const name of Object.keys(reply.parts)) {
      const part = reply.parts[name];
      if (name === "running") {
        state.running = part;
      } else if (name === "settings") {
        if (part === 1) {
          state.settings = base.settings;
        } else {
          const before = base ? base.settings : {};
          const settings = {};
          for (const k of part.k) settings[k] = Object.prototype.hasOwnProperty.call(part.d, k) ? part.d[k] : before[k];
          state.settings = settings;
        }
      } else if (part === 1) {
        state[name] = base[name];
      } else if (Array.isArray(part)) {
        state[name] = part;
      } else {
        const kept = base[name];
        state[name] = part.i.map((n) => (n >= 0 ? kept[n] : part.d[-n - 1]));
      }
    }
    if (Array.isArray(reply.pending)) state.pending = freeze(reply.pending.slice());
    return state;
  }

  function loadState(retried, part) {
    loading += 1;
    const message = { key, cmd: "get_state", args: {}, held: held ? held.gen : null };
    if (part) message.part = part;
    return send(message).then(
      (reply) => {
        loading -= 1;
        let base = null;
        if (reply.base !== null) {
          if (!held || held.gen !== reply.base) {
            // Not the answer held here: ask for the whole workspace once.
            held = null;
            if (retried) throw noAnswer;
            release();
            return loadState(true, part);
          }
          base = held.state;
        }
        let state;
        try {
          state = rebuild(reply, base);
        } catch (_) {
          held = null;
          release();
          throw noAnswer;
        }
        held = { gen: reply.gen, state };
        if (reply.seen > covered) covered = reply.seen;
        release();
        return state;
      },
      (error) => {
        loading -= 1;
        release();
        throw error;
      },
    );
  }

  function invoke(cmd, args) {
    const name = String(cmd);
    if (name === "get_state") return queueLoad(args && typeof args === "object" ? args.part : undefined);
    const message = { key, cmd: name, args: args === undefined ? {} : args };
    if (nestsTooDeep(message.args, 1)) return Promise.reject(tooDeep);
    return send(message);
  }

  function listen(event, handler) {
    const name = String(event);
    if (typeof handler !== "function") return () => {};
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  // A change announced before a load read the workspace is shown by that load:
  // while loads are under way announcements wait for their answers, and only
  // one that none of them covers is passed on.
  function release() {
    if (loading > 0 || waiting === 0) return;
    const newest = waiting;
    waiting = 0;
    if (newest > covered) deliver("zdx:changed", null);
  }

  // Called by the native side for every event, with the event's number.
  function dispatch(event, payload, number) {
    if (event === "zdx:changed" && typeof number === "number") {
      if (number <= covered) return;
      if (loading > 0) {
        if (number > waiting) waiting = number;
        return;
      }
    }
    deliver(event, payload);
  }

  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "__ZARN_INTERNALS__", {
    value: freeze({ invoke, listen, dispatch }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
