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

  function invoke(cmd, args) {
    let sent;
    try {
      sent = post({ key, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(sentence(error));
    }
    return sent.then(
      // A value comes as its JSON text; a failure rejects with its sentence.
      (reply) => {
        if (typeof reply !== "string") throw "the call ended without an answer";
        try {
          return parse(reply);
        } catch (_) {
          throw "the call ended without an answer";
        }
      },
      (error) => {
        throw sentence(error);
      },
    );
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

  // Called by the native side for every event.
  function dispatch(event, payload) {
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
