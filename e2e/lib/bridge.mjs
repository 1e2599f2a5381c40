// Talking to the frame from the page's own world, exactly as @larkspur/frame does: DOM events with JSON texts.

// Calls a command or "plugin:<area>|<operation>"; resolves with the reply {id, ok, value | error}. Long text
// arguments travel as @larkspur/frame sends them: as they are, just before the call that names them.
// inPage: arguments that are long texts built in the page, each named by an expression evaluated there (a text
// of megabytes crosses WebDriver in seconds). keepValueAs: the answer's value stays in the page as
// window[keepValueAs] and the reply carries none.
export function frameCall(session, cmd, args = {}, timeoutMs = 10_000, { inPage = {}, keepValueAs = null } = {}) {
  const id = 'e2e-' + Math.random().toString(36).slice(2)
  const texts = Object.keys(args).filter((key) => typeof args[key] === 'string' && args[key].length >= 64 * 1024)
  const longTexts = [...texts.map((key) => args[key]), ...Object.values(inPage).map((expression) => ({ inPage: expression }))]
  texts.push(...Object.keys(inPage))
  if (texts.length === 0) return frameCallText(session, JSON.stringify({ id, cmd, args }), id, timeoutMs, [], keepValueAs)
  const rest = { ...args }
  for (const key of texts) delete rest[key]
  const call = JSON.stringify({ id, cmd, args: rest, texts })
  return frameCallText(session, call, id, timeoutMs, longTexts, keepValueAs)
}

// Sends text as a call exactly as given (also text that JSON.stringify would not make), after the long texts it
// names (texts, or {inPage: <expression>} for texts built in the page), and resolves with the first reply whose
// id equals replyId (null for a call whose id the frame cannot read), or { id, timedOut: true }.
export function frameCallText(session, text, replyId, timeoutMs = 10_000, longTexts = [], keepValueAs = null) {
  const builtInPage = longTexts.map((longText) => (typeof longText === 'string' ? 'null' : `(${longText.inPage})`))
  return session.executeAsyncScript(
    `const [text, replyId, timeoutMs, givenTexts, keepValueAs, done] = arguments;
     const longTexts = givenTexts.map((given, index) => given ?? [${builtInPage.join(', ')}][index]);
     const timer = setTimeout(() => done({ id: replyId, timedOut: true }), timeoutMs);
     let followingValue = null;
     const onValue = (event) => { followingValue = event.detail; };
     document.addEventListener('frame:reply-value', onValue);
     const onReply = (event) => {
       const reply = JSON.parse(event.detail);
       if (reply.valueFollows) reply.value = followingValue;
       followingValue = null;
       if (reply.id !== replyId) return;
       document.removeEventListener('frame:reply', onReply);
       document.removeEventListener('frame:reply-value', onValue);
       clearTimeout(timer);
       if (keepValueAs !== null) {
         window[keepValueAs] = reply.value;
         delete reply.value;
       }
       done(reply);
     };
     document.addEventListener('frame:reply', onReply);
     for (const longText of longTexts) document.dispatchEvent(new CustomEvent('frame:call-text', { detail: longText }));
     document.dispatchEvent(new CustomEvent('frame:call', { detail: text }));`,
    [text, replyId, timeoutMs, longTexts.map((longText) => (typeof longText === 'string' ? longText : null)), keepValueAs],
    timeoutMs,
  )
}

// Registers a page listener for event; deliveries are collected in window.__e2eEvents[event].
export async function listenInPage(session, event) {
  await session.executeScript(
    `const [event] = arguments;
     window.__e2eEvents = window.__e2eEvents || {};
     window.__e2eHandlers = window.__e2eHandlers || {};
     window.__e2eEvents[event] = [];
     if (!window.__e2eWired) {
       window.__e2eWired = true;
       document.addEventListener('frame:event', (e) => {
         const message = JSON.parse(e.detail);
         const name = window.__e2eHandlers[message.handlerId];
         if (name !== undefined) window.__e2eEvents[name].push(message);
       });
     }`,
    [event],
  )
  const handlerId = 900_000 + Math.floor(Math.random() * 100_000)
  await session.executeScript('window.__e2eHandlers[arguments[0]] = arguments[1]', [handlerId, event])
  const reply = await frameCall(session, 'plugin:event|listen', { event, handlerId })
  if (!reply.ok) throw new Error(`listen ${event} failed: ${reply.error}`)
  return handlerId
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
