// Shared by pick.js and flash.js, put into each where it says
// "/* frame_origin.js */" when the app loads them (app/picker/page_marks.cpp).
// Where a frame element's document starts, in its own document's pixels.
function frameOrigin(frame) {
    const r = frame.getBoundingClientRect();
    const view = frame.ownerDocument.defaultView;
    const cs = view ? view.getComputedStyle(frame) : null;
    const padLeft = cs ? parseFloat(cs.paddingLeft) || 0 : 0;
    const padTop = cs ? parseFloat(cs.paddingTop) || 0 : 0;
    return {x: r.left + frame.clientLeft + padLeft, y: r.top + frame.clientTop + padTop};
}
