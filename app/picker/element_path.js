// elementPath(element): a JavaScript expression that reaches `element` from
// the top document ("document. ..."), through the documents of same-origin
// frames, for a 执行脚本 line that acts on an element no code can find. Each
// step takes the element by its id when that id is its own, else by its
// name when it is the first of that name, else by a CSS path of positions
// from the nearest ancestor with an id of its own (or from the root). Texts
// are written as JSON string literals, so nothing of the page's can end the
// expression.
function elementPath(element) {
    function literal(text) {
        return JSON.stringify(String(text));
    }
    function locate(el) {
        const doc = el.ownerDocument;
        const id = el.getAttribute("id");
        if (id && doc.getElementById(id) === el) return "getElementById(" + literal(id) + ")";
        const name = el.getAttribute("name");
        if (name && doc.getElementsByName(name)[0] === el)
            return "getElementsByName(" + literal(name) + ")[0]";
        const parts = [];
        let node = el;
        while (node && node.nodeType === 1 && node !== doc.documentElement) {
            const own = node.getAttribute("id");
            if (node !== el && own && doc.getElementById(own) === node) {
                parts.unshift("#" + CSS.escape(own));
                break;
            }
            let index = 1;
            for (let s = node.previousElementSibling; s; s = s.previousElementSibling)
                if (s.localName === node.localName) index++;
            parts.unshift(CSS.escape(node.localName) + ":nth-of-type(" + index + ")");
            node = node.parentElement;
        }
        if (!node || node === doc.documentElement) parts.unshift(":root");
        return "querySelector(" + literal(parts.join(" > ")) + ")";
    }
    let expression = "";
    let el = element;
    for (;;) {
        expression = "." + locate(el) + expression;
        let frame = null;
        try {
            frame = el.ownerDocument.defaultView.frameElement;
        } catch (e) {
            frame = null;
        }
        if (!frame) break;
        expression = ".contentDocument" + expression;
        el = frame;
    }
    return "document" + expression;
}
