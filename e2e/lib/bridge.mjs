// Talking to the frame from the page's own world through the page package itself (@larkspur/frame, bundled here
// once and put into the page when it has no copy yet): its bridgeClient, with call and listener ids of its own
// so that the page's own calls and listeners are not disturbed.
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import { CALL, CALL_TEXT, REPLY, REPLY_VALUE } from '@larkspur/frame/protocol'

const packageFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../frame/web')
let bundled = null

// The page package as one script that defines LarkspurFrame.
function pagePackageScript() {
  bundled ??= build({
    configFile: false,
    logLevel: 'silent',
    root: packageFolder,
    build: {
      write: false,
      minify: false,
      lib: { entry: path.join(packageFolder, 'src/index.js'), formats: ['iife'], name: 'LarkspurFrame' },
    },
  }).then((built) => (Array.isArray(built) ? built[0] : built).output[0].code)
  return bundled
}

// Script text run in the page first: window.__e2eFrame is then the test's own client of the bridge.
export async function pageClientScript() {
  return `if (!window.__e2eFrame) {
    ${await pagePackageScript()}
    window.__e2eFrame = LarkspurFrame.bridgeClient({ idPrefix: 'e2e-', firstHandlerId: 900000 });
  }`
}

// Calls a command or "plugin:<area>|<operation>" from the page; resolves with {ok, value | error}, or
// {timedOut: true}.
// inPage: arguments built in the page, each named by an expression evaluated there (a text of megabytes crosses
// WebDriver in seconds). keepValueAs: the answer's value stays in the page as window[keepValueAs] and the reply
// carries none.
export async function frameCall(session, cmd, args = {}, timeoutMs = 10_000, { inPage = {}, keepValueAs = null } = {}) {
  const builtInPage = Object.entries(inPage).map(([key, expression]) => `${JSON.stringify(key)}: (${expression})`)
  return session.executeAsyncScript(
    `${await pageClientScript()}
     const [cmd, given, keepValueAs, timeoutMs, done] = arguments;
     const args = { ...given, ${builtInPage.join(', ')} };
     const timer = setTimeout(() => done({ timedOut: true }), timeoutMs);
     window.__e2eFrame.invoke(cmd, args).then(
       (value) => {
         clearTimeout(timer);
         if (keepValueAs === null) return done({ ok: true, value });
         window[keepValueAs] = value;
         done({ ok: true });
       },
       (error) => {
         clearTimeout(timer);
         done({ ok: false, error });
       },
     );`,
    [cmd, args, keepValueAs, timeoutMs],
    timeoutMs + 5000,
  )
}

// Starts a call from the page and returns without waiting for its answer: for a call that ends the window or the
// program, or one that runs on while the test goes on. Its outcome, once it comes, is window.__e2eStarted[name]
// ({ok, value | error}; null until then).
export async function frameCallStarted(session, cmd, args = {}, name = cmd) {
  await session.executeScript(
    `${await pageClientScript()}
     const [cmd, args, name] = arguments;
     window.__e2eStarted = window.__e2eStarted || {};
     window.__e2eStarted[name] = null;
     window.__e2eFrame.invoke(cmd, args).then(
       (value) => { window.__e2eStarted[name] = { ok: true, value } },
       (error) => { window.__e2eStarted[name] = { ok: false, error } },
     );`,
    [cmd, args, name],
  )
}

// Sends text as a call exactly as given (also text that JSON.stringify would not make), after the long texts it
// names, and resolves with the first reply whose id equals replyId (null for a call whose id the frame cannot
// read), or { id, timedOut: true }.
export function frameCallText(session, text, replyId, timeoutMs = 10_000, longTexts = []) {
  return session.executeAsyncScript(
    `const [text, replyId, timeoutMs, longTexts, names, done] = arguments;
     const timer = setTimeout(() => done({ id: replyId, timedOut: true }), timeoutMs);
     let followingValue = null;
     const onValue = (event) => { followingValue = event.detail; };
     document.addEventListener(names.replyValue, onValue);
     const onReply = (event) => {
       const reply = JSON.parse(event.detail);
       if (reply.valueFollows) reply.value = followingValue;
       followingValue = null;
       if (reply.id !== replyId) return;
       document.removeEventListener(names.reply, onReply);
       document.removeEventListener(names.replyValue, onValue);
       clearTimeout(timer);
       done(reply);
     };
     document.addEventListener(names.reply, onReply);
     for (const longText of longTexts) document.dispatchEvent(new CustomEvent(names.callText, { detail: longText }));
     document.dispatchEvent(new CustomEvent(names.call, { detail: text }));`,
    [text, replyId, timeoutMs, longTexts, { call: CALL, callText: CALL_TEXT, reply: REPLY, replyValue: REPLY_VALUE }],
    timeoutMs,
  )
}

// Listens to event from the page; deliveries ({event, payload, windowLabel, handlerId}) are collected in
// window.__e2eEvents[event], emptied on each call. Resolves with the listener's id.
export async function listenInPage(session, event) {
  const reply = await session.executeAsyncScript(
    `${await pageClientScript()}
     const [event, done] = arguments;
     window.__e2eEvents = window.__e2eEvents || {};
     window.__e2eEvents[event] = [];
     window.__e2eFrame
       .listen(event, ({ payload, windowLabel, id }) => window.__e2eEvents[event].push({ event, payload, windowLabel, handlerId: id }))
       .then(() => done({ ok: true }), (error) => done({ ok: false, error }));`,
    [event],
  )
  if (!reply.ok) throw new Error(`listen ${event} failed: ${reply.error}`)
}

export function eventsInPage(session, event) {
  return session.executeScript('return (window.__e2eEvents && window.__e2eEvents[arguments[0]]) || []', [event])
}

// Asks the frame for a new window, as a page does; fields not given take plain defaults. Resolves with the reply.
export function createWindow(session, label, url, fields = {}) {
  const options = {
    label, title: label, url, width: 400, height: 300, minWidth: 0, minHeight: 0, center: false, decorations: true,
    shadow: true, transparent: false, dragDropEnabled: true, visible: true, maximizable: true, resizable: true,
    ...fields,
  }
  return frameCall(session, 'plugin:webview|create_webview_window', { options })
}
