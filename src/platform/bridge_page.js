// Injected at document start into every page of the own origin (top frame
// only). It is the page's only door to the shell: the app's TypeScript module
// app/src/core/shell.ts wraps it, and no other page code touches it.
//
// Wire format, page to shell: the message handler "quillpost" receives the
// JSON text {"cmd": name, "args": object} (or {"cmd": name, "raw": true} for a
// raw byte body) and answers with the JSON text {"ok": value} or {"err": value}.
// Shell to page: __dispatchEvent({"event": name, "payload": value}).
(function () {
  'use strict';
  if (window.__quillpost) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillpost;
  if (!handler) return;

  var listeners = new Map(); // event name -> Map(handler id -> function)
  var nextHandlerId = 1;

  function invoke(cmd, args) {
    var message;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      message = JSON.stringify({ cmd: String(cmd), raw: true });
    } else {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    }
    return handler.postMessage(message).then(function (text) {
      var answer = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, 'ok')) return answer.ok;
      throw answer.err;
    });
  }

  function listen(event, fn) {
    var id = nextHandlerId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, fn);
    return invoke('plugin:event|listen', { event: event, handler: id }).then(
      function () {
        return function unlisten() {
          var set = listeners.get(event);
          if (set) set.delete(id);
          return invoke('plugin:event|unlisten', { event: event, eventId: id }).catch(function () {});
        };
      },
      function (err) {
        var set = listeners.get(event);
        if (set) set.delete(id);
        throw err;
      }
    );
  }

  function dispatchEvent(message) {
    var set = listeners.get(message.event);
    if (!set) return;
    Array.from(set.values()).forEach(function (fn) {
      try {
        fn({ event: message.event, payload: message.payload });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    });
  }

  Object.defineProperty(window, '__quillpost', {
    value: Object.freeze({ invoke: invoke, listen: listen, __dispatchEvent: dispatchEvent }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
