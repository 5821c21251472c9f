// The test button's flash, in one round trip per step. Called with an
// element as `this` ("flash") or with a document ("watchClicks",
// "flashClicked"); `key` names the per-window state of the flash.
//
// The flash is drawn in one element appended to the top document's root
// element: fixed, of no size, out of the page's flow and hit testing
// (pointer-events none, so elementFromPoint never returns it), with every
// property of it set inline as !important and its boxes in a closed shadow
// root, so no rule of the page reaches them and they change neither the
// layout nor the style of anything the page has. It is removed as soon as
// the flash is over.
function (action, key) {
    "use strict";
    const HOST_TAG = "script-maker-mark";
    const HOST_STYLE =
        "all: initial !important; display: block !important; position: fixed !important;" +
        " left: 0 !important; top: 0 !important; width: 0 !important; height: 0 !important;" +
        " margin: 0 !important; padding: 0 !important; border: 0 !important;" +
        " overflow: visible !important; z-index: 2147483647 !important;" +
        " pointer-events: none !important; visibility: visible !important;" +
        " opacity: 1 !important; transform: none !important; filter: none !important;";
    const BOX_STYLE =
        "all: initial !important; display: block !important; position: fixed !important;" +
        " box-sizing: border-box !important; pointer-events: none !important;" +
        " border: 2px solid rgb(230, 0, 122) !important;";
    const FLASH_FILL = "rgba(230, 0, 122, 0.25)";

    function isHtmlDocument(doc) {
        return !!doc && !!doc.documentElement && doc.defaultView !== null &&
               doc.contentType === "text/html";
    }

    function state(doc) {
        const win = doc.defaultView;
        if (!win) return null;
        if (!Object.prototype.hasOwnProperty.call(win, key)) {
            Object.defineProperty(win, key, {
                value: {host: null, root: null, flash: null, clicked: null, listener: null},
                configurable: true, enumerable: false, writable: false});
        }
        return win[key];
    }

    function ensureHost(doc) {
        const s = state(doc);
        if (!s || !isHtmlDocument(doc)) return null;
        if (!s.host) {
            s.host = doc.createElement(HOST_TAG);
            s.root = s.host.attachShadow({mode: "closed"});
        }
        s.host.setAttribute("style", HOST_STYLE);
        if (s.host.parentNode !== doc.documentElement) doc.documentElement.appendChild(s.host);
        return s;
    }

    function removeHostWhenIdle(s) {
        if (s && s.host && !s.flash && s.host.parentNode) {
            s.host.parentNode.removeChild(s.host);
        }
    }

    function box(s, rect, fill) {
        const b = s.host.ownerDocument.createElement("div");
        s.root.appendChild(b);
        place(b, rect, fill);
        return b;
    }

    function place(b, rect, fill) {
        const left = Math.floor(rect.left), top = Math.floor(rect.top);
        const width = Math.max(4, Math.ceil(rect.right) - left);
        const height = Math.max(4, Math.ceil(rect.bottom) - top);
        b.setAttribute("style", BOX_STYLE + " left: " + left + "px !important; top: " + top +
                                    "px !important; width: " + width + "px !important; height: " +
                                    height + "px !important; background: " + fill +
                                    " !important;");
    }

    // frameOrigin(frame): app/picker/frame_origin.js, put here when loaded.
    /* frame_origin.js */

    // The element's box in the pixels of the top-most document that can be
    // reached from it, and that document.
    function boxInTop(element) {
        const r = element.getBoundingClientRect();
        let rect = {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        let doc = element.ownerDocument;
        for (;;) {
            let frame = null;
            try {
                frame = doc.defaultView ? doc.defaultView.frameElement : null;
            } catch (e) {
                frame = null;
            }
            if (!frame) break;
            const o = frameOrigin(frame);
            rect = {left: rect.left + o.x, top: rect.top + o.y, right: rect.right + o.x,
                    bottom: rect.bottom + o.y};
            doc = frame.ownerDocument;
        }
        return {rect, doc};
    }

    function flash(element) {
        if (!element || typeof element.getBoundingClientRect !== "function") return false;
        const where = boxInTop(element);
        const s = ensureHost(where.doc);
        if (!s) return false;
        if (s.flash) s.flash.remove();
        const b = box(s, where.rect, FLASH_FILL);
        s.flash = b;
        const done = () => {
            b.remove();
            if (s.flash === b) s.flash = null;
            removeHostWhenIdle(s);
        };
        const blink = b.animate([{opacity: 1}, {opacity: 0.1}, {opacity: 1}, {opacity: 0.1},
                                 {opacity: 1}, {opacity: 0}],
                                {duration: 1600, fill: "forwards"});
        blink.onfinish = done;
        return true;
    }

    switch (action) {
        case "flash":
            return flash(this) ? "flashed" : "";
        case "watchClicks": {
            const s = state(this);
            const view = this.defaultView;
            if (!s || !view) return "";
            if (s.listener) view.removeEventListener("click", s.listener, true);
            s.clicked = null;
            s.listener = (event) => {
                if (!s.clicked) s.clicked = event.target;
            };
            view.addEventListener("click", s.listener, true);
            return "watching";
        }
        case "flashClicked": {
            const s = state(this);
            const view = this.defaultView;
            if (!s || !view) return "";
            if (s.listener) view.removeEventListener("click", s.listener, true);
            const clicked = s.clicked;
            s.listener = null;
            s.clicked = null;
            return clicked && flash(clicked) ? "flashed" : "";
        }
    }
    return "";
}
