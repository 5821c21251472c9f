// What the picker and the test button do inside a page, each in one round
// trip. Called with a document as `this` ("pick", "clear", "watchClicks",
// "flashClicked") or with an element ("flash"); `key` names the per-window
// state of these marks, `x` and `y` are a point in the document's own CSS
// pixels, `dragging` says whether a drag goes on after this pick (the
// texts its lookups compare are then kept for the next one; "clear", or a
// pick that is not dragging, lets them go).
//
// The flash is drawn in one element appended to the top document's root
// element: fixed, of no size, out of the page's flow and hit testing
// (pointer-events none, so elementFromPoint never returns it), with every
// property of it set inline as !important and its boxes in a closed shadow
// root, so no rule of the page reaches them and they change neither the
// layout nor the style of anything the page has. It is removed as soon as
// the flash is over. (The picker's outline is drawn by the window over the
// page, from the box a pick returns.)
//
// "pick" returns a JSON text: the element under the point, looked for
// through same-origin frames down to the innermost document, with the texts
// the picker shows, its box in the top document's CSS pixels, and how many
// elements of the page each lookup finds with the code that the picker
// makes of it (the id, else the name).
function (action, key, x, y, dragging) {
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
    const BUTTON_TYPES = ["submit", "button", "reset", "image"];

    const getOwn = Object.getOwnPropertyDescriptor;
    const getProto = Object.getPrototypeOf;
    const ownNames = Object.getOwnPropertyNames;

    // The member as the element's interface declares it: the exact name on
    // the prototype chain first, else the first name that equals it without
    // regard to letter case. Own properties (expandos) and named controls
    // are never taken. A property is read, a method called without
    // arguments; null, undefined, a missing member and a throw give "".
    // What a prototype chain declares does not change while one action
    // runs, so each chain is searched once per name (a pick reads the same
    // members of thousands of links).
    const declared = new Map();
    function declaration(proto, name) {
        let names = declared.get(proto);
        if (!names) {
            names = new Map();
            declared.set(proto, names);
        }
        if (names.has(name)) return names.get(name);
        let found;
        for (let o = proto; o !== null && !found; o = getProto(o)) found = getOwn(o, name);
        if (!found) {
            const wanted = name.toLowerCase();
            for (let o = proto; o !== null && !found; o = getProto(o)) {
                const all = ownNames(o);
                for (let i = 0; i < all.length && !found; i++) {
                    if (all[i].toLowerCase() === wanted) found = getOwn(o, all[i]);
                }
            }
        }
        names.set(name, found);
        return found;
    }
    function memberText(object, name) {
        const proto = getProto(object);
        const found = proto === null ? undefined : declaration(proto, name);
        if (!found) return "";
        try {
            let value;
            if (found.get) value = found.get.call(object);
            else if (typeof found.value === "function") value = found.value.call(object);
            else value = found.value;
            return value === undefined || value === null ? "" : String(value);
        } catch (e) {
            return "";
        }
    }

    // Letter case ignored for A to Z only, as the library's lookups compare.
    // Most texts have no capital at all and are taken as they are.
    const CAPITAL = /[A-Z]/;
    function lowerAZ(text) {
        if (!CAPITAL.test(text)) return text;
        return text.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32));
    }
    function isHtmlDocument(doc) {
        return !!doc && !!doc.documentElement && doc.defaultView !== null &&
               doc.contentType === "text/html";
    }

    function state(doc) {
        const win = doc.defaultView;
        if (!win) return null;
        if (!Object.prototype.hasOwnProperty.call(win, key)) {
            Object.defineProperty(win, key, {
                value: {host: null, root: null, flash: null, clicked: null,
                        listener: null, texts: null, observer: null},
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

    // Where a frame element's document starts, in its own document's pixels.
    function frameOrigin(frame) {
        const r = frame.getBoundingClientRect();
        const view = frame.ownerDocument.defaultView;
        const cs = view ? view.getComputedStyle(frame) : null;
        const padLeft = cs ? parseFloat(cs.paddingLeft) || 0 : 0;
        const padTop = cs ? parseFloat(cs.paddingTop) || 0 : 0;
        return {x: r.left + frame.clientLeft + padLeft, y: r.top + frame.clientTop + padTop};
    }

    function isFrame(element) {
        const tag = element.tagName;
        return tag === "IFRAME" || tag === "FRAME";
    }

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

    // Elements whose id attribute is exactly the code, duplicates included.
    function countWithId(doc, code) {
        // A selector cannot hold a NUL (it would match U+FFFD instead).
        if (code.indexOf("\0") < 0)
            return doc.querySelectorAll("[id=\"" + CSS.escape(code) + "\"]").length;
        let n = 0;
        const all = doc.querySelectorAll("[id]");
        for (let i = 0; i < all.length; i++) if (all[i].getAttribute("id") === code) n++;
        return n;
    }

    // The texts that the lookups by title and by address compare, letters A
    // to Z lower-cased: of every link ("link") or of every button input
    // ("button") of the document, in document order.
    function readControlTexts(doc, control) {
        const texts = {elements: [], text: [], address: []};
        if (control === "link") {
            const links = doc.getElementsByTagName("a");
            for (let i = 0; i < links.length; i++) {
                texts.elements.push(links[i]);
                // The text content stands in for the rendered text, which
                // needs layout: it holds every letter the rendered text
                // holds (case and blanks aside), so it rules most links out
                // and the rendered text is read only for the rest.
                texts.text.push(lowerAZ(links[i].textContent || ""));
                texts.address.push(lowerAZ(memberText(links[i], "href")));
            }
        } else {
            const inputs = doc.getElementsByTagName("input");
            for (let i = 0; i < inputs.length; i++) {
                const type = lowerAZ(memberText(inputs[i], "type"));
                if (BUTTON_TYPES.indexOf(type) < 0) continue;
                texts.elements.push(inputs[i]);
                texts.text.push(lowerAZ(memberText(inputs[i], "value")));
                texts.address.push(type === "image" ? lowerAZ(memberText(inputs[i], "src")) : "");
            }
        }
        return texts;
    }

    // Whether a change the observer saw is the marks' own: their element
    // added, removed or restyled.
    function ownChange(s, record) {
        if (record.target === s.host) return true;
        if (record.type !== "childList") return false;
        const nodes = [...record.addedNodes, ...record.removedNodes];
        return nodes.length > 0 && nodes.every((node) => node === s.host);
    }

    // readControlTexts, kept while a drag lasts: one drag picks many times
    // over the same page, and reading thousands of links again for every
    // pick would cost more than the pick itself. Any change of the document
    // but the marks' own drops the copy (an observer sees them before the
    // next pick runs, as its records are delivered when the task that made
    // them ends), and so does a new address, which changes where relative
    // links lead.
    function controlTexts(doc, control) {
        const s = state(doc);
        if (!s) return readControlTexts(doc, control);
        if (!s.observer) {
            s.observer = new MutationObserver((records) => {
                if (!records.every((record) => ownChange(s, record))) s.texts = null;
            });
            s.observer.observe(doc, {subtree: true, childList: true, attributes: true,
                                     characterData: true});
        }
        if (!s.texts || s.texts.address !== doc.URL) s.texts = {address: doc.URL};
        if (!s.texts[control]) s.texts[control] = readControlTexts(doc, control);
        return s.texts[control];
    }

    // Ends what controlTexts keeps, when the drag is over.
    function forgetControlTexts(doc) {
        const s = isHtmlDocument(doc) ? state(doc) : null;
        if (!s) return;
        if (s.observer) s.observer.disconnect();
        s.observer = null;
        s.texts = null;
    }

    // How many elements of the top document each lookup finds with the code.
    function countLookups(top, code, control) {
        const counts = {id: -1, name: -1, title: -1, address: -1};
        if (code === "") return counts;
        counts.id = countWithId(top, code);
        counts.name = top.getElementsByName(code).length;
        if (control !== "link" && control !== "button") return counts;
        const texts = controlTexts(top, control);
        const lower = lowerAZ(code);
        const rendered = (i) => lowerAZ(memberText(texts.elements[i], "innerText"));
        // A code with blanks may match a link's rendered text where the text
        // content has other blanks: then every link's rendered text is read.
        const quick = !/\s/.test(code);
        counts.title = 0;
        counts.address = 0;
        for (let i = 0; i < texts.elements.length; i++) {
            const titled = control === "button" ? texts.text[i].indexOf(lower) >= 0
                           : quick ? texts.text[i].indexOf(lower) >= 0 && rendered(i).indexOf(lower) >= 0
                                   : rendered(i).indexOf(lower) >= 0;
            if (titled) counts.title++;
            if (texts.address[i].indexOf(lower) >= 0) counts.address++;
        }
        return counts;
    }

    function pick() {
        const top = this;
        let doc = top, px = x, py = y, offsetX = 0, offsetY = 0, depth = 0, crossOrigin = false;
        let element = doc.elementFromPoint(px, py);
        while (element && isFrame(element)) {
            let inner = null;
            try {
                inner = element.contentDocument;
            } catch (e) {
                inner = null;
            }
            if (!inner) {
                crossOrigin = true;
                break;
            }
            const o = frameOrigin(element);
            const hit = inner.elementFromPoint(px - o.x, py - o.y);
            if (!hit) break;
            doc = inner;
            element = hit;
            px -= o.x;
            py -= o.y;
            offsetX += o.x;
            offsetY += o.y;
            depth++;
        }
        if (!element) {
            if (!dragging) forgetControlTexts(top);
            return JSON.stringify({found: false});
        }
        const id = memberText(element, "ID");
        const name = memberText(element, "Name");
        const code = id !== "" ? id : name;
        const tag = String(element.tagName || "").toLowerCase();
        let control = "";
        if (tag === "a") control = "link";
        if (tag === "input" && BUTTON_TYPES.indexOf(lowerAZ(memberText(element, "type"))) >= 0) {
            control = "button";
        }
        const reading = {
            found: true,
            id: id,
            name: name,
            innerText: memberText(element, "innerText"),
            outerHTML: memberText(element, "outerHTML"),
            tag: tag,
            control: control,
            frameDepth: depth,
            crossOriginFrame: crossOrigin,
            // The lookups of the test button and of a script's player run on
            // the page's top document, so that is where they are counted.
            counts: countLookups(top, code, control),
        };
        const r = element.getBoundingClientRect();
        reading.box = {left: r.left + offsetX, top: r.top + offsetY, width: r.width,
                       height: r.height};
        if (!dragging) forgetControlTexts(top);
        return JSON.stringify(reading);
    }

    switch (action) {
        case "pick":
            return pick.call(this);
        case "clear":
            forgetControlTexts(this);
            return "";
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
