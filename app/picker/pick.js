// The picker's read of the element under a point, in one round trip. Called
// with a document as `this`; `x` and `y` are a point in the document's own
// CSS pixels, `binderKey` the name under which the library's binder lives in
// this world. Every member is read through that binder, as readText reads
// it, so the pick binds names exactly as the library does.
//
// Returns a JSON text: the element under the point, looked for through
// same-origin frames down to the innermost document, with the texts the
// picker shows, what kind of control it is (tag, type, role) and its box in
// the top document's CSS pixels. What a code finds with the element, and how
// many elements answer to it, the picker asks the library's lookup rulebook.
// A point inside a link or a button (a <span> in a link) picks the link or
// the button: that is what a click there acts on.
//
// With `want` "element" it returns the element itself instead, for the
// rulebook to prove its codes against.
function (x, y, binderKey, want) {
    "use strict";
    const binder = globalThis[binderKey];

    // A member's text as readText reads it; "" for anything that fails.
    function memberText(object, name, args) {
        if (typeof binder !== "function") return "";
        try {
            return binder(object, name, "gm", "t", args || []);
        } catch (e) {
            return "";
        }
    }

    // frameOrigin(frame): app/picker/frame_origin.js, put here when loaded.
    /* frame_origin.js */

    // elementPath(element): app/picker/element_path.js, put here when loaded.
    /* element_path.js */

    function isFrame(element) {
        const tag = element.tagName;
        return tag === "IFRAME" || tag === "FRAME";
    }

    let doc = this, px = x, py = y, offsetX = 0, offsetY = 0, depth = 0, crossOrigin = false;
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
    if (element && !isFrame(element) && !element.isContentEditable &&
        !/^(INPUT|TEXTAREA|SELECT)$/.test(element.tagName)) {
        const clickable = element.closest('a, button, [role="button" i]');
        if (clickable) element = clickable;
    }
    if (want === "element") return element;
    if (!element) return JSON.stringify({found: false});
    const r = element.getBoundingClientRect();
    return JSON.stringify({
        found: true,
        id: memberText(element, "ID"),
        name: memberText(element, "Name"),
        innerText: memberText(element, "innerText"),
        outerHTML: memberText(element, "outerHTML"),
        tag: memberText(element, "tagName").toLowerCase(),
        type: memberText(element, "type"),
        value: memberText(element, "value"),
        role: memberText(element, "getAttribute", ["role"]),
        editable: element.isContentEditable === true,
        path: crossOrigin ? "" : elementPath(element),
        frameDepth: depth,
        crossOriginFrame: crossOrigin,
        box: {left: r.left + offsetX, top: r.top + offsetY, width: r.width, height: r.height},
    });
}
