// The binder: late binding of member names in the page, installed once per
// document under an unguessable key (see binder.cpp) before the page's own
// scripts run. Calls arrive as Runtime.callFunctionOn with a short function
// that hands `this`, the name, the member kinds to try, the wanted result
// and the arguments to the installed function.
//
// Everything it needs from the language is captured here, at install time,
// and called through a captured Reflect.apply, so a page that replaces
// Object.prototype members, Function.prototype.call/apply, JSON, Reflect,
// String, Map and so on later cannot change how names bind or results
// convert.
//
// Which member a name binds to: on a node (an element, a document) only the
// members its interface declares, that is the accessors and methods on its
// prototype chain (the compatibility layer's members live there too) and its
// own unforgeable accessors (document.location). A form's control named "id"
// or "submit", a document's named image or an expando set on the element
// never shadow the interface's own member. Any other object (a window, a
// collection, a plain script object) binds its own members first, then its
// prototype chain's.
//
// Failures are thrown as one of two primitive texts, "NotBound" (no member of
// that name and kind) or "Threw" (the member or a conversion threw, or the
// call did not fit the member); a primitive so that no exception object is
// left behind in the inspector's object registry.
//
// Member kinds: "g" property get, "m" method, "p" property put, "r" property
// put by reference. Wanted results: "n" none, "t" text, "d" number,
// "o" object, "b" truth value, "v" the value itself, "a" an array of
// primitives (sent by value).
//
// Two more entries serve the collection walks, given as the kinds:
//   "B" batch read: the text of member `name` (read as readText reads it:
//       property get, else method) of the candidates first .. first+count-1
//       of the collection (its "item" method with each position), all in one
//       call, members looked up once per prototype. With a gate, the gate
//       member's text is read first and only candidates whose gate text,
//       letters A to Z lower-cased, is one of the gate values are kept.
//       Answers [visited, position, text, position, text, ...]; the walk
//       ends early (visited < count) at the first position that gives no
//       candidate. The kept candidates are remembered for "P".
//       With a needle, candidates whose text cannot hold it under the walks'
//       match rule (a match starts on a character; A to Z match without
//       regard to case) are left out, see `couldHold`; what is kept is then
//       compared by the caller as before.
//       A read of at least `kFilterFrom` links' addresses may go on past
//       `count` to the end of the collection (visited > count) when the
//       document's own attribute query tells at once which links can hold
//       the needle, see `addressFilter`.
//       With `passOver` (a count), that many of the candidates it would keep
//       are passed over, only counted, and the read ends at the next one it
//       keeps; it then answers [visited, passed over, position, text] (no
//       pair when none was kept), so a walk for the n-th candidate through
//       the gate gets one answer instead of n.
//   "P" pick: the index-th kept candidate of the last batch read on this
//       collection, the very object whose text was read.
//
// Conversions:
//   text    String(v); undefined and null give "", true/false give "true"/"false"
//   number  numbers as they are (NaN fails); true -1, false 0; a text that
//           reads fully as a decimal number (blanks around allowed) that
//           number; undefined, null, objects and other texts fail
//   truth   booleans as they are; numbers non-zero (NaN is false);
//           undefined and null false; texts "true"/"false" in any case or
//           a decimal number (non-zero); objects fail
//   object  objects and functions themselves, anything else null
//   value   the value; a BigInt as a number; a symbol fails
function (key) {
    "use strict";
    const apply = Reflect.apply;
    const getPrototypeOf = Reflect.getPrototypeOf;
    const setPrototypeOf = Reflect.setPrototypeOf;
    const getOwnPropertyDescriptor = Reflect.getOwnPropertyDescriptor;
    const defineProperty = Reflect.defineProperty;
    const ownPropertyNames = Object.getOwnPropertyNames;
    const hasOwn = Object.hasOwn;
    const toLowerCase = String.prototype.toLowerCase;
    const charCodeAt = String.prototype.charCodeAt;
    const toText = String;
    const MapType = Map;
    const mapGet = Map.prototype.get;
    const mapSet = Map.prototype.set;
    const WeakMapType = WeakMap;
    const weakGet = WeakMap.prototype.get;
    const weakSet = WeakMap.prototype.set;
    const weakDelete = WeakMap.prototype.delete;
    const nodeDescriptor = typeof Node === "function" ? getOwnPropertyDescriptor(Node.prototype, "nodeType") : undefined;
    const nodeTypeOf = nodeDescriptor !== undefined ? nodeDescriptor.get : undefined;
    const indexOf = String.prototype.indexOf;
    const stringSlice = String.prototype.slice;
    const toUpperCase = String.prototype.toUpperCase;
    const fromCharCode = String.fromCharCode;
    const toNumberValue = Number;
    const global = window;
    function getterOf(type, name) {
        if (typeof type !== "function") return undefined;
        const descriptor = getOwnPropertyDescriptor(type.prototype, name);
        return descriptor !== undefined ? descriptor.get : undefined;
    }
    const innerTextOf = getterOf(typeof HTMLElement === "function" ? HTMLElement : undefined, "innerText");
    const textContentOf = getterOf(typeof Node === "function" ? Node : undefined, "textContent");
    const localNameOf = getterOf(typeof Element === "function" ? Element : undefined, "localName");
    const firstElementOf = getterOf(typeof Element === "function" ? Element : undefined, "firstElementChild");
    const nextElementOf = getterOf(typeof Element === "function" ? Element : undefined, "nextElementSibling");
    const ownerDocumentOf = getterOf(typeof Node === "function" ? Node : undefined, "ownerDocument");
    const baseOf = getterOf(typeof Node === "function" ? Node : undefined, "baseURI");
    const getAttribute = typeof Element === "function" ? Element.prototype.getAttribute : undefined;
    const linkAddressOf = getterOf(typeof HTMLAnchorElement === "function" ? HTMLAnchorElement : undefined, "href");
    const inputAddressOf = getterOf(typeof HTMLInputElement === "function" ? HTMLInputElement : undefined, "src");
    const SetType = Set;
    const setAdd = Set.prototype.add;
    const setHas = Set.prototype.has;
    const collectionType = typeof HTMLCollection === "function" ? HTMLCollection : undefined;
    const collectionItem = collectionType !== undefined ? collectionType.prototype.item : undefined;
    const collectionLengthOf = getterOf(collectionType, "length");
    const nodeListLengthOf = getterOf(typeof NodeList === "function" ? NodeList : undefined, "length");
    const nodeListItem = typeof NodeList === "function" ? NodeList.prototype.item : undefined;
    const rootOf = typeof Node === "function" ? Node.prototype.getRootNode : undefined;
    const selectAll = typeof Document === "function" ? Document.prototype.querySelectorAll : undefined;
    if (hasOwn(global, key)) return;

    const NOT_BOUND = {};
    const FAILED = {};

    function lower(text) {
        return apply(toLowerCase, text, []);
    }

    // An array without a prototype: storing into it runs no setter that a
    // page put on Object.prototype or Array.prototype, and stays fast.
    function newList() {
        const list = [];
        setPrototypeOf(list, null);
        return list;
    }

    function add(list, value) {
        list[list.length] = value;
    }

    // A node of any document of this process: the platform's own getter
    // accepts nothing else, whatever the page did to prototypes.
    function isNode(object) {
        if (nodeTypeOf === undefined || object === null || (typeof object !== "object" && typeof object !== "function")) return false;
        try {
            apply(nodeTypeOf, object, []);
            return true;
        } catch (error) {
            return false;
        }
    }

    // The member's descriptor and its spelling: the exact name anywhere on
    // the prototype chain (from `object` itself) first, else the first own
    // name of any object of the chain that equals it without regard to
    // letter case.
    function findOnChain(object, name) {
        for (let o = object; o !== null; o = getPrototypeOf(o)) {
            const descriptor = getOwnPropertyDescriptor(o, name);
            if (descriptor !== undefined) return {descriptor, name};
        }
        const wanted = lower(name);
        for (let o = object; o !== null; o = getPrototypeOf(o)) {
            const names = ownPropertyNames(o);
            for (let i = 0; i < names.length; i++) {
                const candidate = names[i];
                if (lower(candidate) === wanted) {
                    const descriptor = getOwnPropertyDescriptor(o, candidate);
                    if (descriptor !== undefined) return {descriptor, name: candidate};
                }
            }
        }
        return undefined;
    }

    // As findOnChain, for a node: its own properties are named properties
    // and expandos, except the unforgeable accessors of its interface, so
    // the search starts at its prototype. `cache`, when given, keeps what
    // was found for each prototype and name during one call.
    function findDeclared(object, name, cache) {
        const own = getOwnPropertyDescriptor(object, name);
        if (own !== undefined && hasOwn(own, "get") && own.configurable === false) return {descriptor: own, name};
        const prototype = getPrototypeOf(object);
        if (prototype === null) return undefined;
        if (cache === undefined) return findOnChain(prototype, name);
        let members = apply(mapGet, cache, [prototype]);
        if (members === undefined) {
            members = new MapType();
            apply(mapSet, cache, [prototype, members]);
        }
        let member = apply(mapGet, members, [name]);
        if (member === undefined) {
            member = findOnChain(prototype, name);
            apply(mapSet, members, [name, member === undefined ? null : member]);
        }
        return member === null ? undefined : member;
    }

    function find(object, name, cache) {
        return isNode(object) ? findDeclared(object, name, cache) : findOnChain(object, name);
    }

    function binds(descriptor, kind) {
        const accessor = hasOwn(descriptor, "get");
        const value = accessor ? undefined : descriptor.value;
        switch (kind) {
            case "g":
                return accessor ? descriptor.get !== undefined : typeof value !== "function";
            case "m":
                return !accessor && typeof value === "function";
            case "p":
            case "r":
                return accessor ? descriptor.set !== undefined
                                : descriptor.writable === true && typeof value !== "function";
        }
        return false;
    }

    function invoke(target, name, kinds, args, cache) {
        const member = typeof name === "string" ? find(target, name, cache) : undefined;
        if (member === undefined) throw NOT_BOUND;
        const descriptor = member.descriptor;
        for (let i = 0; i < kinds.length; i++) {
            const kind = kinds[i];
            if (!binds(descriptor, kind)) continue;
            if (kind === "g") {
                // A property read takes no arguments.
                if (args.length !== 0) throw FAILED;
                return hasOwn(descriptor, "get") ? apply(descriptor.get, target, []) : descriptor.value;
            }
            if (kind === "m") return apply(descriptor.value, target, args);
            if (args.length !== 1) throw FAILED;
            if (hasOwn(descriptor, "set")) apply(descriptor.set, target, args);
            else target[member.name] = args[0];
            return true;
        }
        throw NOT_BOUND;
    }

    function isDigit(c) {
        return c >= "0" && c <= "9";
    }
    function isBlank(c) {
        return c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\f" || c === "\v";
    }

    // A decimal number with optional sign, fraction and exponent, blanks
    // around it allowed; NaN for anything else ("0x10", "Infinity", "").
    function readDecimal(text) {
        let i = 0;
        const n = text.length;
        while (i < n && isBlank(text[i])) i++;
        const start = i;
        if (i < n && (text[i] === "+" || text[i] === "-")) i++;
        let digits = 0;
        while (i < n && isDigit(text[i])) i++, digits++;
        if (i < n && text[i] === ".") {
            i++;
            while (i < n && isDigit(text[i])) i++, digits++;
        }
        if (digits === 0) return NaN;
        if (i < n && (text[i] === "e" || text[i] === "E")) {
            i++;
            if (i < n && (text[i] === "+" || text[i] === "-")) i++;
            let exponentDigits = 0;
            while (i < n && isDigit(text[i])) i++, exponentDigits++;
            if (exponentDigits === 0) return NaN;
        }
        const end = i;
        while (i < n && isBlank(text[i])) i++;
        if (i !== n) return NaN;
        let literal = "";
        for (let j = start; j < end; j++) literal += text[j];
        return +literal;
    }

    function asNumber(value) {
        switch (typeof value) {
            case "number":
                if (value !== value) throw FAILED;
                return value;
            case "boolean":
                return value ? -1 : 0;
            case "bigint":
                return toNumberValue(value);
            case "string": {
                const number = readDecimal(value);
                if (number !== number) throw FAILED;
                return number;
            }
        }
        throw FAILED;
    }

    function asTruth(value) {
        switch (typeof value) {
            case "boolean":
                return value;
            case "number":
                return value !== 0 && value === value;
            case "bigint":
                return toNumberValue(value) !== 0;
            case "undefined":
                return false;
            case "string": {
                const text = lower(value);
                if (text === "true") return true;
                if (text === "false") return false;
                const number = readDecimal(value);
                if (number !== number) throw FAILED;
                return number !== 0;
            }
        }
        if (value === null) return false;
        throw FAILED;
    }

    function convert(value, wanted) {
        switch (wanted) {
            case "n":
                return undefined;
            case "t":
                return value === undefined || value === null ? "" : toText(value);
            case "d":
                return asNumber(value);
            case "b":
                return asTruth(value);
            case "o":
                return (typeof value === "object" && value !== null) || typeof value === "function" ? value : null;
            case "v":
                if (typeof value === "bigint") return toNumberValue(value);
                if (typeof value === "symbol") throw FAILED;
                return value;
            case "a":
                return value;
        }
        throw FAILED;
    }

    // The kept candidates of the last batch read, by collection.
    const lastBatch = new WeakMapType();

    // A candidate's text as readText reads it; "" for anything that fails.
    function textOf(candidate, name, cache) {
        try {
            return convert(invoke(candidate, name, "gm", [], cache), "t");
        } catch (error) {
            return "";
        }
    }

    // True when `text`, letters A to Z lower-cased, equals one of `values`
    // (texts in lower case).
    function oneOf(text, values) {
        const n = text.length;
        for (let v = 0; v < values.length; v++) {
            const value = values[v];
            if (typeof value !== "string" || value.length !== n) continue;
            let i = 0;
            for (; i < n; i++) {
                let c = apply(charCodeAt, text, [i]);
                if (c >= 65 && c <= 90) c += 32;
                if (c !== apply(charCodeAt, value, [i])) break;
            }
            if (i === n) return true;
        }
        return false;
    }

    // The needle's parts that a text holding it must hold too. `runs`: its
    // longest stretches of ASCII characters (NUL aside), A to Z lower-cased;
    // a text that holds the needle holds each of them, lower-cased. `sieve`:
    // its printable ASCII characters but the blank, in order, lower-cased;
    // the rendered text of a plain link holding the needle has them in this
    // order, and so has the link's source text (see `sourceCouldHold`).
    // `addressSieve`: the same without "/" (see `addressCouldHold`).
    function needleParts(needle) {
        const runs = newList();
        let run = "";
        let sieve = "";
        let addressSieve = "";
        for (let i = 0; i < needle.length; i++) {
            let c = needle[i];
            if (c > "\0" && c <= "\x7f") {
                if (c >= "A" && c <= "Z") c = lower(c);
                run += c;
                if (c > " " && c < "\x7f") sieve += c;
                if (c > " " && c < "\x7f" && c !== "/") addressSieve += c;
            } else if (run !== "") {
                add(runs, run);
                run = "";
            }
        }
        if (run !== "") add(runs, run);
        return {runs, sieve, addressSieve};
    }

    function holdsRuns(text, runs) {
        if (runs.length === 0) return true;
        const lowered = lower(text);
        for (let i = 0; i < runs.length; i++) {
            if (apply(indexOf, lowered, [runs[i]]) < 0) return false;
        }
        return true;
    }

    // Elements that render their own children in their own order and can
    // neither hold a shadow tree nor draw a text of their own: inside a link
    // made only of these, the rendered text is made of the source text's
    // characters, some left out (hidden), blanks and line breaks added, and
    // letter case changed by style.
    const asciiLower = {__proto__: null};
    for (let c = 65; c <= 90; c++) asciiLower[fromCharCode(c)] = fromCharCode(c + 32);

    const plainInline = {__proto__: null};
    const plainNames = ["b", "i", "em", "strong", "small", "big", "u", "s", "strike", "tt", "code",
                        "kbd", "samp", "var", "cite", "dfn", "abbr", "sub", "sup", "mark", "ins",
                        "del", "font", "br", "wbr"];
    for (let i = 0; i < plainNames.length; i++) plainInline[plainNames[i]] = true;

    function plainSubtree(element, depth) {
        if (depth > 8) return false;
        for (let child = apply(firstElementOf, element, []); child !== null;
             child = apply(nextElementOf, child, [])) {
            if (plainInline[apply(localNameOf, child, [])] !== true) return false;
            if (!plainSubtree(child, depth + 1)) return false;
        }
        return true;
    }

    // Characters whose case mapping (as style's upper, lower or capital
    // letters may apply it, in any language) gives an ASCII character: "ß"
    // upper-cased is "SS", the ligature "ﬁ" is "FI", the Kelvin sign
    // lower-cased is "k", the Turkish dotted capital I is "i" and so on.
    const makesAscii = {__proto__: null};
    function caseMakesAscii(c) {
        let known = makesAscii[c];
        if (known === undefined) {
            const mapped = apply(toUpperCase, c, []) + lower(c);
            known = c === "\u00cc" || c === "\u00cd" || c === "\u0128" || c === "\u0130";
            for (let i = 0; i < mapped.length && !known; i++) known = mapped[i] <= "\x7f";
            makesAscii[c] = known;
        }
        return known;
    }

    // Whether the rendered text of `candidate` may hold a needle whose sieve
    // is `sieve`, judged from its source text alone; true whenever that
    // cannot be told (elements that may render other text, characters whose
    // case mapping gives ASCII).
    function sourceCouldHold(candidate, sieve) {
        const tag = apply(localNameOf, candidate, []);
        if ((tag !== "a" && tag !== "button") || !plainSubtree(candidate, 0)) return true;
        const text = apply(textContentOf, candidate, []);
        let j = 0;
        for (let i = 0; i < text.length; i++) {
            let c = text[i];
            if (c > "\x7f") {
                if (caseMakesAscii(c)) return true;
                continue;
            }
            const folded = asciiLower[c];
            if (folded !== undefined) c = folded;
            if (c === sieve[j] && ++j === sieve.length) return true;
        }
        return false;
    }

    // Characters that an address keeps as they are when it is resolved
    // against the document's base address; "/" is left out of a sieve
    // (resolving may add one), and an address with "//" or ":" may name a
    // host, which resolving may rewrite (numbers to dotted form and so on).
    const hrefName = newList();
    add(hrefName, "href");
    const srcName = newList();
    add(srcName, "src");
    const addressSafe = {__proto__: null};
    const addressSafeText = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?#@!$&()*+,;=";
    for (let i = 0; i < addressSafeText.length; i++) addressSafe[addressSafeText[i]] = true;

    // How many characters of `sieve` `text` holds in order, from the
    // `from`-th on, A to Z without regard to case.
    function sieveAdvance(text, sieve, from) {
        let j = from;
        for (let i = 0; i < text.length && j < sieve.length; i++) {
            let c = text[i];
            const folded = asciiLower[c];
            if (folded !== undefined) c = folded;
            if (c === sieve[j]) j++;
        }
        return j;
    }

    // Whether the resolved address `text` of `candidate`, read from its
    // attribute `attribute`, may hold a needle whose sieve, without "/", is
    // `sieve`: the resolved address is made of the base address's characters
    // and the attribute's, in this order, some left out, slashes added and
    // letter case changed, as long as the attribute holds only characters
    // that resolving keeps and names no host. `bases` keeps, for each
    // document, how much of the sieve its base address holds.
    function addressCouldHold(candidate, attribute, sieve, bases) {
        const value = apply(getAttribute, candidate, attribute === "href" ? hrefName : srcName);
        // Without the attribute the address is the empty text.
        if (value === null) return false;
        if (sieve === "") return true;
        let previous = "";
        for (let i = 0; i < value.length; i++) {
            const c = value[i];
            if (addressSafe[c] !== true || (c === "/" && previous === "/")) return true;
            previous = c;
        }
        const document = apply(ownerDocumentOf, candidate, []);
        let held = apply(mapGet, bases, [document]);
        if (held === undefined) {
            held = sieveAdvance(apply(baseOf, candidate, []), sieve, 0);
            apply(mapSet, bases, [document, held]);
        }
        return sieveAdvance(value, sieve, held) === sieve.length;
    }

    const canJudgeSource = innerTextOf !== undefined && textContentOf !== undefined &&
                           localNameOf !== undefined && firstElementOf !== undefined &&
                           nextElementOf !== undefined;
    const canJudgeAddress = getAttribute !== undefined && ownerDocumentOf !== undefined &&
                            baseOf !== undefined;

    // How the text that `name` binds to on `prototype` can be judged before
    // it is read: "r" the platform's own rendered text, "h" or "s" its own
    // resolved address of a link or an image input, "" not at all.
    function judgeOf(prototype, name) {
        const member = findOnChain(prototype, name);
        const getter = member !== undefined ? member.descriptor.get : undefined;
        if (getter === undefined) return "";
        if (getter === innerTextOf && canJudgeSource) return "r";
        if (getter === linkAddressOf && canJudgeAddress) return "h";
        if (getter === inputAddressOf && canJudgeAddress) return "s";
        return "";
    }

    // `judgeOf` once per prototype within one call, kept in `memo`. A
    // collection's candidates nearly always share their prototype with the
    // one before, so the callers ask `memo.lastPrototype` first, inline.
    function judgeFor(prototype, name, memo) {
        let judge = apply(mapGet, memo.judges, [prototype]);
        if (judge === undefined) {
            judge = judgeOf(prototype, name);
            apply(mapSet, memo.judges, [prototype, judge]);
        }
        memo.lastPrototype = prototype;
        memo.lastJudge = judge;
        return judge;
    }

    // Whether the text `name` of `candidate` may hold the needle, told
    // without reading that text where it is one of the platform's own texts
    // that cheaper reads tell enough about (the member that `name` binds to
    // on the candidate's prototype, with no member of the candidate's own in
    // front of it); true for every other text, which is read and judged as
    // it is. `memo` keeps the verdict on the member for each prototype and
    // the base addresses' share of the sieve during one call.
    function couldHold(candidate, name, parts, memo) {
        if (parts.sieve === "") return true;
        try {
            const prototype = getPrototypeOf(candidate);
            if (prototype === null) return true;
            const judge = prototype === memo.lastPrototype ? memo.lastJudge : judgeFor(prototype, name, memo);
            if (judge === "" || hasOwn(candidate, name)) return true;
            if (judge === "r") return sourceCouldHold(candidate, parts.sieve);
            return addressCouldHold(candidate, judge === "h" ? "href" : "src", parts.addressSieve,
                                    memo.bases);
        } catch (error) {
            return true;
        }
    }

    // The address filter. The document's attribute query (native, over the
    // whole document at once) finds the links whose href attribute holds
    // the needle, A to Z without regard to case; a link whose resolved
    // address holds the needle while its attribute does not is one of these:
    // - the needle runs into the part that resolving puts in front of the
    //   attribute, a prefix of the base address (up to a "/", its query or
    //   fragment or the whole), see `overlapsBase`;
    // - the attribute has a character that resolving escapes into "%" and
    //   two hexadecimal digits: only a needle that holds "%" or starts with
    //   a hexadecimal digit can meet such an escape;
    // - the attribute has a tab or a line break (taken out), ":" (a scheme,
    //   a port), "//" or "\" (a host, rewritten; "\" becomes "/"), or,
    //   against a file address, "|" (a drive letter's "|" becomes ":");
    // - the needle holds "/" and the attribute a "." or "%2e" segment after
    //   a "/" (taken out with its neighbour; what is joined meets at a "/").
    // The query selects the last three kinds as well, so every link it
    // leaves out cannot match; resolving keeps every other character of the
    // attribute as it is.
    const kFilterFrom = 2048;
    const hexDigits = "0123456789abcdef";

    function isHexDigit(c) {
        return (c >= "0" && c <= "9") || (c >= "a" && c <= "f") || (c >= "A" && c <= "F");
    }

    function asciiLowered(text) {
        let out = "";
        for (let i = 0; i < text.length; i++) {
            const c = text[i];
            const folded = asciiLower[c];
            out += folded !== undefined ? folded : c;
        }
        return out;
    }

    // Whether a match of `needle` may start inside the part of the resolved
    // address that comes from `base`: some prefix of the needle ends a
    // prefix of the base address that resolving may keep (ending before or
    // after a "/" of its path, before its query or its fragment, or the
    // address without its fragment).
    function overlapsBase(base, needle) {
        const b = asciiLowered(base);
        const n = asciiLowered(needle);
        let end = apply(indexOf, b, ["#"]);
        if (end < 0) end = b.length;
        let queryAt = apply(indexOf, b, ["?"]);
        if (queryAt < 0 || queryAt > end) queryAt = end;
        const ends = newList();
        for (let i = 0; i <= end; i++) ends[i] = false;
        for (let i = 0; i < queryAt; i++) {
            if (b[i] === "/") ends[i] = ends[i + 1] = true;
        }
        ends[queryAt] = ends[end] = true;
        for (let s = 0; s < end; s++) {
            let k = 0;
            while (k < n.length && s + k < end && b[s + k] === n[k]) k++;
            if (k === n.length) return true;
            for (let e = s + 1; e <= s + k; e++) {
                if (ends[e]) return true;
            }
        }
        return false;
    }

    // A text as a CSS string in double quotes.
    function cssString(text) {
        let out = "\"";
        for (let i = 0; i < text.length; i++) {
            const c = text[i];
            const code = apply(charCodeAt, text, [i]);
            if (code < 32 || code === 127 || c === "\"" || c === "\\") {
                out += "\\" + hexDigits[code >> 4] + hexDigits[code & 15] + " ";
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    // The selector of the links that the filter keeps, or undefined when
    // the needle or the base address does not allow the filter.
    function addressSelector(needle, base) {
        if (needle === "" || base.length > 4096) return undefined;
        for (let i = 0; i < needle.length; i++) {
            const code = apply(charCodeAt, needle, [i]);
            if (code === 0 || code === 37 || (code >= 0xd800 && code <= 0xdfff)) return undefined;
        }
        // From its first "#" on, a needle can meet only the fragment, which
        // resolving takes from the attribute's own fragment as it stands but
        // for a tab or line break taken out (and characters escaped into "%"
        // and two hexadecimal digits, which a needle without "%" cannot meet):
        // what comes in front of the "#", the base address included, does not
        // matter then.
        const hashAt = apply(indexOf, needle, ["#"]);
        if (hashAt >= 0) {
            return "[href*=" + cssString(apply(stringSlice, needle, [hashAt])) + " i], " +
                   "[href*=\"\\9 \"], [href*=\"\\a \"], [href*=\"\\d \"]";
        }
        if (isHexDigit(needle[0]) || overlapsBase(base, needle)) return undefined;
        let selector = "[href*=" + cssString(needle) + " i], [href*=\":\"], [href*=\"//\"], " +
                       "[href*=\"\\5c \"], [href*=\"\\9 \"], [href*=\"\\a \"], [href*=\"\\d \"]";
        if (apply(indexOf, needle, ["/"]) >= 0) selector += ", [href*=\"/.\"], [href*=\"/%\"]";
        // Against a file address "z|" may be a drive letter, written "z:".
        if (apply(indexOf, asciiLowered(base), ["file:"]) === 0) selector += ", [href*=\"|\"]";
        return selector;
    }

    // The links of `collection` (the first of them `candidate`) that may
    // hold `needle` in their resolved address, or undefined when that
    // cannot be told for all of them at once: only for the platform's own
    // element collections (every element of one lies in its root's tree)
    // whose elements lie in the document's own tree, which the document's
    // query searches.
    function addressFilter(collection, candidate, needle) {
        if (collectionItem === undefined || collectionLengthOf === undefined || rootOf === undefined ||
            selectAll === undefined || nodeListLengthOf === undefined || !canJudgeAddress) {
            return undefined;
        }
        try {
            apply(collectionLengthOf, collection, []);
            const document = apply(ownerDocumentOf, candidate, []);
            if (document === null || apply(rootOf, candidate, []) !== document) return undefined;
            const selector = addressSelector(needle, apply(baseOf, document, []));
            if (selector === undefined) return undefined;
            const found = apply(selectAll, document, [selector]);
            const kept = new SetType();
            const n = apply(nodeListLengthOf, found, []);
            for (let i = 0; i < n; i++) apply(setAdd, kept, [apply(nodeListItem, found, [i])]);
            return kept;
        } catch (error) {
            return undefined;
        }
    }

    // Whether `name` of `candidate` binds to the platform's own address of
    // a link, with no member of its own in front: only then is the filter's
    // query worth its time (a walk by text would drop it at once). A page
    // whose prototype chain throws when asked is read without the filter.
    function readsLinkAddress(candidate, name, memo) {
        try {
            const prototype = getPrototypeOf(candidate);
            return prototype !== null && judgeFor(prototype, name, memo) === "h" && !hasOwn(candidate, name);
        } catch (error) {
            return false;
        }
    }

    // Whether the filter leaves `candidate`, at `position` of `collection`,
    // out: its "href" binds to the platform's own address of a link, with
    // no member of its own in front, and the query did not select it. Where
    // the collection's "item" is not the platform's own (the compatibility
    // layer's, which the binder may have been installed before), the
    // candidate must be the platform's element at that position. The filter
    // turns invalid at the first candidate that it cannot judge, since
    // reading that one may run the page's own code, which may change the
    // document.
    function filteredOut(candidate, collection, position, name, memo, filter) {
        if (filter.checkItem && apply(collectionItem, collection, [position]) !== candidate) {
            filter.valid = false;
            return false;
        }
        const prototype = getPrototypeOf(candidate);
        const judge = prototype === null ? ""
                      : prototype === memo.lastPrototype ? memo.lastJudge
                                                         : judgeFor(prototype, name, memo);
        if (judge !== "h" || hasOwn(candidate, name)) {
            filter.valid = false;
            return false;
        }
        return !apply(setHas, filter.kept, [candidate]);
    }

    function batch(collection, name, first, count, gateName, gateValues, needle, passOver) {
        if (typeof name !== "string" || typeof first !== "number" || typeof count !== "number" ||
            typeof gateName !== "string" || typeof gateValues !== "object" || gateValues === null ||
            (needle !== undefined && typeof needle !== "string") ||
            (passOver !== undefined && !(typeof passOver === "number" && passOver >= 0))) {
            throw FAILED;
        }
        const parts = needle === undefined || name === "" ? undefined : needleParts(needle);
        const itemMember = find(collection, "item");
        if (itemMember === undefined || !binds(itemMember.descriptor, "m")) throw NOT_BOUND;
        const item = itemMember.descriptor.value;
        const cache = new MapType();
        const memo = {judges: new MapType(), bases: new MapType(), lastPrototype: null, lastJudge: ""};
        const kept = newList();
        const out = newList();
        add(out, 0);
        if (passOver !== undefined) add(out, 0);
        let passed = 0;
        // The gate's verdict on each text seen in this call: a collection's
        // candidates tend to have few distinct gate texts.
        const verdicts = new MapType();
        let visited = 0;
        // With the address filter the read goes on to the collection's end.
        let filter;
        let end = first + count;
        for (let position = first; position < end; position++) {
            let candidate;
            try {
                candidate = apply(item, collection, [position]);
            } catch (error) {
                candidate = undefined;
            }
            if (candidate === null || candidate === undefined) break;
            visited++;
            if (position === first && parts !== undefined && gateName === "" && count >= kFilterFrom &&
                readsLinkAddress(candidate, name, memo)) {
                const kept = addressFilter(collection, candidate, needle);
                if (kept !== undefined) {
                    filter = {kept, valid: true, checkItem: item !== collectionItem};
                    end = 2147483647;
                }
            }
            if (gateName !== "") {
                const gate = textOf(candidate, gateName, cache);
                let verdict = apply(mapGet, verdicts, [gate]);
                if (verdict === undefined) {
                    verdict = oneOf(gate, gateValues);
                    apply(mapSet, verdicts, [gate, verdict]);
                }
                if (!verdict) continue;
            }
            let text = "";
            if (parts !== undefined) {
                if (filter !== undefined && filter.valid) {
                    if (filteredOut(candidate, collection, position, name, memo, filter)) continue;
                    // Without the filter the read ends where it was asked to.
                    if (!filter.valid && end > first + count) end = position < first + count ? first + count : position + 1;
                }
                if (!couldHold(candidate, name, parts, memo)) continue;
                text = textOf(candidate, name, cache);
                if (!holdsRuns(text, parts.runs)) continue;
            } else if (name !== "") {
                text = textOf(candidate, name, cache);
            }
            if (passOver !== undefined && passed < passOver) {
                passed++;
                continue;
            }
            add(kept, candidate);
            add(out, position);
            add(out, text);
            if (passOver !== undefined) break;
        }
        out[0] = visited;
        if (passOver !== undefined) out[1] = passed;
        apply(weakSet, lastBatch, [collection, kept]);
        return out;
    }

    function pick(collection, index) {
        const kept = apply(weakGet, lastBatch, [collection]);
        if (kept === undefined || typeof index !== "number" || !(index >= 0 && index < kept.length)) throw NOT_BOUND;
        apply(weakDelete, lastBatch, [collection]);
        return kept[index];
    }

    // `name` is a member name, or a function to run with `target` as this.
    function binder(target, name, kinds, wanted, args) {
        let result;
        try {
            if (typeof name === "function") result = apply(name, target, args);
            else if (kinds === "B") result = batch(target, name, args[0], args[1], args[2], args[3], args[4], args[5]);
            else if (kinds === "P") result = pick(target, args[0]);
            else result = invoke(target, name, kinds, args, undefined);
            return convert(result, wanted);
        } catch (error) {
            throw error === NOT_BOUND ? "NotBound" : "Threw";
        }
    }

    defineProperty(global, key, {value: binder, writable: false, enumerable: false, configurable: false});
}
