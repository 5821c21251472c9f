// The recorder's listener, run in the application's own world (where the
// page's scripts can neither see it nor forge its events) with the top
// document as `this`. `stateKey` names the recorder's state in this world.
//
// action "take": makes sure that this document and every same-origin frame
// in it are listened to (frames come and go), and returns, as a JSON text,
// the user's actions noted since the last take, oldest first, and the last
// form submission's body (for a submission that the window holds back to
// prove its codes first, then sends again).
// action "listen": the same listening as "take", taking nothing; run as
// each document of a recording is created, so that an action made before
// the window's first take of that document is noted too.
// action "element": returns the element of the noted action `id`.
// action "stop": stops listening (the state goes with the document anyway).
//
// Only the user's own actions count (isTrusted): what a page's script does
// is not recorded. Each action carries what the window needs to compose a
// line: the element's tag, type, role, id, name, text, value, whether it is
// a password field, and a script path to it (elementPath).
function (stateKey, action, id) {
    "use strict";

    // elementPath(element): app/picker/element_path.js, put here when loaded.
    /* element_path.js */

    const top = this.defaultView;
    let state = top[stateKey];
    if (action === "stop") {
        if (state) state.stopped = true;
        return "[]";
    }
    if (action === "element") return state ? state.elements.get(id) || null : null;
    if (!state) {
        state = {
            queue: [],
            elements: new Map(),
            next: 1,
            listened: new WeakSet(),
            typed: new WeakMap(),  // the value last noted for each field
            submission: null,
            stopped: false,
        };
        Object.defineProperty(top, stateKey, {value: state, enumerable: false});
    }
    state.stopped = false;

    const clickable = 'a, button, input[type=submit i], input[type=button i], ' +
                      'input[type=reset i], input[type=image i], [role="button" i]';

    function isTextField(e) {
        if (e.isContentEditable) return false;
        if (e.tagName === "TEXTAREA") return true;
        if (e.tagName !== "INPUT") return false;
        return !/^(checkbox|radio|submit|button|reset|image|file|hidden|range|color)$/i.test(e.type);
    }

    function note(type, element, extra) {
        const key = state.next++;
        state.elements.set(key, element);
        if (state.elements.size > 200) state.elements.delete(state.elements.keys().next().value);
        const doc = element.ownerDocument;
        let depth = 0;
        for (let w = doc.defaultView; w && w !== top; w = w.parent) depth++;
        const entry = {
            id: key,
            type: type,
            time: Date.now(),
            tag: element.tagName.toLowerCase(),
            elementType: typeof element.type === "string" ? element.type : "",
            role: element.getAttribute("role") || "",
            elementId: element.id || "",
            name: element.getAttribute("name") || "",
            text: (element.innerText || "").slice(0, 500),
            value: typeof element.value === "string" ? element.value : "",
            checked: element.checked === true,
            password: element.type === "password",
            editable: element.isContentEditable === true,
            frameDepth: depth,
            path: elementPath(element),
        };
        if (extra) Object.assign(entry, extra);
        state.queue.push(entry);
        // Tells the window at once that there is something to take, so that
        // the line does not wait for the next poll.
        console.debug(stateKey);
    }

    // A field's value, noted once when it changed since it was last noted.
    function noteField(e) {
        if (!isTextField(e)) return;
        if (state.typed.get(e) === e.value) return;
        state.typed.set(e, e.value);
        note("fill", e);
    }

    function listen(doc) {
        if (state.listened.has(doc)) return;
        state.listened.add(doc);
        const on = (name, handler) => doc.addEventListener(name, (event) => {
            if (state.stopped || !event.isTrusted) return;
            try {
                handler(event);
            } catch (e) {
                // A page that breaks the DOM's methods loses this action only.
            }
        }, true);
        on("change", (event) => {
            const e = event.target;
            if (e.tagName === "SELECT") note("choose", e);
            else if (e.tagName === "INPUT" && /^(checkbox|radio)$/i.test(e.type)) note("check", e);
            else noteField(e);
        });
        on("keydown", (event) => {
            // Enter in a field: its value first, then what the Enter does
            // (a click on the form's submit button, or a submit event).
            if (event.key === "Enter" && event.target.tagName === "INPUT") noteField(event.target);
        });
        on("mousedown", (event) => {
            // The field being left gets its value noted before the click.
            const active = doc.activeElement;
            if (active && active !== event.target) noteField(active);
        });
        on("click", (event) => {
            const target = event.target && event.target.closest ? event.target.closest(clickable)
                                                                 : null;
            if (!target) return;
            note("click", target);
        });
        on("submit", (event) => {
            const form = event.target;
            const body = new URLSearchParams(new FormData(form, event.submitter || null));
            state.submission = {
                method: (form.method || "get").toLowerCase(),
                enctype: form.enctype || "",
                body: body.toString(),
            };
            // A submission without a button (Enter in a form that has none).
            if (!event.submitter) note("submit", form);
        });
    }

    function listenAll(win) {
        let doc = null;
        try {
            doc = win.document;
        } catch (e) {
            return;  // another origin's frame
        }
        if (!doc) return;
        listen(doc);
        for (let i = 0; i < win.frames.length; i++) listenAll(win.frames[i]);
    }
    listenAll(top);
    if (action === "listen") return "";

    const taken = state.queue;
    state.queue = [];
    const submission = state.submission;
    state.submission = null;
    return JSON.stringify({actions: taken, submission: submission});
}
