/*
 * Supplies the script that the browser control injects into frames: a raw string literal holding a
 * JavaScript function expression, returned as a QString. Inside the script, handleOf numbers each
 * element once in a registry tied to a random per-document id, ops holds the document calls, and
 * window.__qm.call runs ops[r.op], wrapping the result as {ok, v} or a failure as {ok: false, e,
 * m}. Errors built by fail carry their code in e; any other thrown value gives 'script'. A form
 * post is caught between a capture-phase and a bubble-phase formdata listener and reported at most
 * once.
 */
#include "platform/webbrowser_p.h"

namespace qm::detail {

// Runs in an isolated world of every frame from the creation of its document:
// the page's own scripts cannot see it, and it runs with JavaScript switched
// off too. It keeps the element registry the program's handles point into and
// reports form submissions (their encoded body) and new documents through
// console messages that carry the browser's token.
static const char kScript[] = R"JS(
(function (token) {
'use strict';
if (window.__qm)
    return;

var MARK = '\u0001qm:';
var isTop = (window.top === window);
var docId = Math.random().toString(36).slice(2) + Date.now().toString(36);
var registry = [null];
var ids = new WeakMap();

function report(kind, data) {
    data.t = token;
    data.k = kind;
    data.top = isTop;
    console.log(MARK + JSON.stringify(data));
}

// --- helpers that the page cannot shadow (named form controls hide form properties)

var FormProto = HTMLFormElement.prototype;
var getAttr = Element.prototype.getAttribute;
var hasAttr = Element.prototype.hasAttribute;
function protoGet(proto, name, obj) {
    return Object.getOwnPropertyDescriptor(proto, name).get.call(obj);
}
function protoSet(proto, name, obj, value) {
    Object.getOwnPropertyDescriptor(proto, name).set.call(obj, value);
}
function attr(el, name) {
    var v = getAttr.call(el, name);
    return v === null ? '' : v;
}
function isForm(el) {
    return el instanceof HTMLFormElement;
}
function crlf(s) {
    return String(s).replace(/\r\n|\r|\n/g, '\r\n');
}

// --- posted data

var W1252 = {
    0x20AC: 0x80, 0x201A: 0x82, 0x0192: 0x83, 0x201E: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87,
    0x02C6: 0x88, 0x2030: 0x89, 0x0160: 0x8A, 0x2039: 0x8B, 0x0152: 0x8C, 0x017D: 0x8E, 0x2018: 0x91,
    0x2019: 0x92, 0x201C: 0x93, 0x201D: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02DC: 0x98,
    0x2122: 0x99, 0x0161: 0x9A, 0x203A: 0x9B, 0x0153: 0x9C, 0x017E: 0x9E, 0x0178: 0x9F
};
var LATIN = ['windows-1252', 'cp1252', 'x-cp1252', 'iso-8859-1', 'iso8859-1', 'iso88591', 'iso_8859-1',
             'iso_8859-1:1987', 'iso-ir-100', 'latin1', 'l1', 'csisolatin1', 'ibm819', 'cp819',
             'ascii', 'us-ascii', 'ansi_x3.4-1968'];

function charsetOf(label) {
    var s = String(label || '').trim().toLowerCase();
    if (s === 'utf-8' || s === 'utf8' || s === 'unicode-1-1-utf-8' || s.indexOf('utf-16') === 0)
        return 'utf-8';
    if (LATIN.indexOf(s) >= 0)
        return 'windows-1252';
    return null;
}

function formCharset(form) {
    var accept = attr(form, 'accept-charset').trim();
    if (accept) {
        var parts = accept.split(/[\s,]+/);
        for (var i = 0; i < parts.length; i++) {
            var c = charsetOf(parts[i]);
            if (c)
                return c;
        }
    }
    return charsetOf(document.characterSet) || 'utf-8';
}

// The bytes of s in the form's charset, one character per byte.
function encodeBytes(s, charset) {
    var out = '';
    if (charset === 'utf-8') {
        var bytes = new TextEncoder().encode(s);
        for (var i = 0; i < bytes.length; i++)
            out += String.fromCharCode(bytes[i]);
        return out;
    }
    for (var ch of s) {
        var cp = ch.codePointAt(0);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) || cp === 0x81 || cp === 0x8D || cp === 0x8F
                || cp === 0x90 || cp === 0x9D)
            out += String.fromCharCode(cp);
        else if (W1252[cp] !== undefined)
            out += String.fromCharCode(W1252[cp]);
        else
            out += '&#' + cp + ';';
    }
    return out;
}

function percentEncode(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i++) {
        var b = bytes.charCodeAt(i);
        if (b === 0x20)
            out += '+';
        else if ((b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A)
                 || b === 0x2A || b === 0x2D || b === 0x2E || b === 0x5F)
            out += String.fromCharCode(b);
        else
            out += '%' + (b < 16 ? '0' : '') + b.toString(16).toUpperCase();
    }
    return out;
}

function serialize(entries, enctype, charset) {
    var parts = [];
    for (var i = 0; i < entries.length; i++) {
        var name = crlf(entries[i][0]);
        var value = entries[i][1];
        value = crlf(typeof value === 'string' ? value : (value && value.name) || '');
        if (enctype === 'text/plain')
            parts.push(encodeBytes(name + '=' + value + '\r\n', charset));
        else
            parts.push(percentEncode(encodeBytes(name, charset)) + '=' + percentEncode(encodeBytes(value, charset)));
    }
    return enctype === 'text/plain' ? parts.join('') : parts.join('&');
}

var lastSubmit = null;
var burst = null;

function sendBurst(b) {
    b.sent = true;
    var form = b.form, sub = b.submitter;
    var method = (sub && hasAttr.call(sub, 'formmethod')) ? sub.formMethod : protoGet(FormProto, 'method', form);
    if (method !== 'post')
        return;
    var action = (sub && hasAttr.call(sub, 'formaction')) ? sub.formAction : protoGet(FormProto, 'action', form);
    var enctype = (sub && hasAttr.call(sub, 'formenctype')) ? sub.formEnctype : protoGet(FormProto, 'enctype', form);
    var entries = [];
    for (var e of b.data)
        entries.push(e);
    report('post', {a: action, b: serialize(entries, enctype, formCharset(form))});
}

window.addEventListener('submit', function (ev) {
    lastSubmit = {form: ev.target, submitter: ev.submitter || null};
    setTimeout(function () { lastSubmit = null; }, 0);
}, true);

// A submission builds its entry list (and fires formdata) twice in one task;
// the first is the one sent. It is read once every listener has seen it, or at
// the second event when a page listener stopped it on its way.
window.addEventListener('formdata', function (ev) {
    if (burst) {
        if (!burst.sent)
            sendBurst(burst);
        return;
    }
    var form = ev.target;
    burst = {
        form: form,
        data: ev.formData,
        submitter: (lastSubmit && lastSubmit.form === form) ? lastSubmit.submitter : null,
        sent: false
    };
    setTimeout(function () { burst = null; }, 0);
}, true);

window.addEventListener('formdata', function (ev) {
    if (burst && !burst.sent && burst.data === ev.formData)
        sendBurst(burst);
}, false);

// --- element registry and document calls

function fail(code, message) {
    var e = new Error(message);
    e.qm = code;
    return e;
}

function handleOf(el) {
    var id = ids.get(el);
    if (!id) {
        id = registry.length;
        registry.push(el);
        ids.set(el, id);
    }
    return {h: id, d: docId};
}

function element(r) {
    if (r.d !== docId)
        throw fail('stale', 'the element belongs to a page that is no longer shown');
    var el = registry[r.h];
    if (!el)
        throw fail('stale', 'unknown element');
    return el;
}

function form(r) {
    var el = element(r);
    if (!isForm(el))
        throw fail('noproperty', 'the element is not a form');
    return el;
}

function collection(c) {
    if (c.k === 'forms')
        return document.forms;
    if (c.k === 'all')
        return document.getElementsByTagName('*');
    return protoGet(FormProto, 'elements', form(c));
}

function pick(list, name, what, matches) {
    if (name === '')
        throw fail('notfound', what + ' "" not found');
    var exact = [], loose = [], lower = name.toLowerCase();
    for (var i = 0; i < list.length; i++) {
        var m = matches(list[i], name, lower);
        if (m === 1)
            exact.push(list[i]);
        else if (m === 2)
            loose.push(list[i]);
    }
    var found = exact.length ? exact : loose;
    if (!found.length)
        throw fail('notfound', what + ' "' + name + '" not found');
    if (found.length > 1)
        throw fail('ambiguous', found.length + ' elements are named "' + name + '"');
    return handleOf(found[0]);
}

function byIdOrName(el, name, lower) {
    var id = attr(el, 'id'), nm = attr(el, 'name');
    if (id === name || nm === name)
        return 1;
    if (id.toLowerCase() === lower || nm.toLowerCase() === lower)
        return 2;
    return 0;
}

// What a document exposes by name: forms, frames and embeds by name, objects by
// name or id, images by name (or by id when they also have a name).
function documentMember(el, name, lower) {
    var tag = el.localName, nm = attr(el, 'name'), id = attr(el, 'id');
    var keys = [nm];
    if (tag === 'object' || (tag === 'img' && nm !== ''))
        keys.push(id);
    if (keys.indexOf(name) >= 0)
        return 1;
    for (var i = 0; i < keys.length; i++)
        if (keys[i].toLowerCase() === lower)
            return 2;
    return 0;
}

var props = {
    Name: {get: function (el) { return attr(el, 'name'); }},
    Type: {get: function (el) {
        if (isForm(el))
            return '';
        return typeof el.type === 'string' ? el.type : '';
    }},
    tagName: {get: function (el) { return el.tagName; }},
    id: {get: function (el) { return attr(el, 'id'); }},
    value: {
        get: function (el) {
            if (isForm(el) || !('value' in el))
                throw fail('noproperty', el.tagName + ' has no value');
            var v = el.value;
            return v === null || v === undefined ? '' : crlf(v);
        },
        set: function (el, v) {
            if (isForm(el) || !('value' in el))
                throw fail('noproperty', el.tagName + ' has no value');
            el.value = v;
        }
    },
    innerText: {get: function (el) {
        return crlf(typeof el.innerText === 'string' ? el.innerText : el.textContent);
    }},
    innerHTML: {
        get: function (el) { return crlf(el.innerHTML); },
        set: function (el, v) { el.innerHTML = v; }
    },
    outerHTML: {get: function (el) { return crlf(el.outerHTML); }},
    className: {get: function (el) {
        return typeof el.className === 'string' ? el.className : attr(el, 'class');
    }},
    Checked: {
        get: function (el) {
            if (!(el instanceof HTMLInputElement))
                throw fail('noproperty', el.tagName + ' has no checked state');
            return el.checked;
        },
        set: function (el, v) {
            if (!(el instanceof HTMLInputElement))
                throw fail('noproperty', el.tagName + ' has no checked state');
            el.checked = !!v;
        }
    },
    Action: {
        get: function (el) {
            if (!isForm(el))
                throw fail('noproperty', el.tagName + ' has no action');
            return protoGet(FormProto, 'action', el);
        },
        set: function (el, v) {
            if (!isForm(el))
                throw fail('noproperty', el.tagName + ' has no action');
            protoSet(FormProto, 'action', el, v);
        }
    }
};

// A property of HtmlCollection.read: a getter's name, optionally behind
// "parentElement." steps.
function readPath(spec) {
    var parts = String(spec).split('.');
    var name = parts.pop();
    for (var i = 0; i < parts.length; i++)
        if (parts[i] !== 'parentElement')
            throw fail('noproperty', 'unknown property "' + spec + '"');
    if (!Object.prototype.hasOwnProperty.call(props, name))
        throw fail('noproperty', 'unknown property "' + spec + '"');
    return {up: parts.length, get: props[name].get};
}

function readOne(el, path) {
    try {
        for (var k = 0; k < path.up; k++) {
            el = el.parentElement;
            if (!el)
                throw fail('notfound', 'the element has no parent');
        }
        return path.get(el);
    } catch (e) {
        return {e: (e && e.qm) || 'script', m: String((e && e.message) || e)};
    }
}

var ops = {
    len: function (r) { return collection(r.c).length; },
    idx: function (r) {
        var list = collection(r.c);
        if (r.i < 0 || r.i >= list.length)
            throw fail('notfound', 'no element at index ' + r.i + ' of ' + list.length);
        return handleOf(list[r.i]);
    },
    read: function (r) {
        var list = collection(r.c);
        var paths = r.p.map(readPath);
        var rows = new Array(list.length);
        for (var i = 0; i < list.length; i++) {
            var el = list[i];
            var row = [handleOf(el).h];
            for (var j = 0; j < paths.length; j++)
                row.push(readOne(el, paths[j]));
            rows[i] = row;
        }
        return {d: docId, rows: rows};
    },
    readeach: function (r) {
        var paths = r.p.map(readPath);
        return r.e.map(function (ref) {
            var el;
            try {
                el = element(ref);
            } catch (e) {
                var err = {e: (e && e.qm) || 'script', m: String((e && e.message) || e)};
                return paths.map(function () { return err; });
            }
            return paths.map(function (path) { return readOne(el, path); });
        });
    },
    name: function (r) { return pick(collection(r.c), String(r.n), 'element', byIdOrName); },
    body: function () {
        if (!document.body)
            throw fail('notfound', 'the document has no body');
        return handleOf(document.body);
    },
    member: function (r) {
        var name = String(r.n);
        if (!r.e)
            return pick(document.querySelectorAll('form,iframe,embed,object,img'), name, 'member', documentMember);
        var el = element(r.e);
        if (!isForm(el))
            throw fail('notfound', el.tagName + ' has no member "' + name + '"');
        return pick(protoGet(FormProto, 'elements', el), name, 'member', byIdOrName);
    },
    parent: function (r) {
        var p = element(r.e).parentElement;
        if (!p)
            throw fail('notfound', 'the element has no parent');
        return handleOf(p);
    },
    get: function (r) {
        var p = props[r.p];
        return p.get(element(r.e));
    },
    set: function (r) {
        var p = props[r.p];
        if (!p.set)
            throw fail('noproperty', r.p + ' cannot be set');
        p.set(element(r.e), r.v);
        return true;
    },
    seteach: function (r) {
        var p = Object.prototype.hasOwnProperty.call(props, r.p) ? props[r.p] : null;
        if (!p || !p.set)
            throw fail('noproperty', r.p + ' cannot be set');
        for (var i = 0; i < r.e.length; i++) {
            try {
                if (!r.e[i].h)
                    throw fail('notfound', 'no element');
                p.set(element(r.e[i]), r.v);
            } catch (e) {
                return {n: i, e: (e && e.qm) || 'script', m: String((e && e.message) || e)};
            }
        }
        return {n: r.e.length};
    },
    submit: function (r) {
        FormProto.submit.call(form(r.e));
        return true;
    },
    rect: function (r) {
        var el = element(r.e);
        el.scrollIntoView({block: 'center', inline: 'center'});
        var b = el.getBoundingClientRect();
        return {x: b.left, y: b.top, w: b.width, h: b.height};
    }
};

Object.defineProperty(window, '__qm', {value: {
    doc: docId,
    call: function (r) {
        try {
            return {ok: true, v: ops[r.op](r)};
        } catch (e) {
            return {ok: false, e: (e && e.qm) || 'script', m: String((e && e.message) || e)};
        }
    }
}});

if (isTop) {
    report('doc', {u: location.href});
    window.addEventListener('load', function () { report('loaded', {u: location.href}); });
}
})
)JS";

// A handle {h, d} works only while d equals the current docId; a new document runs the script
// afresh with a new random id, so older handles fail with 'stale'. Slot 0 of the registry is null,
// so no handle has h of 0, and seteach fails such an entry with 'notfound'. pick prefers exact id
// or name matches to case-insensitive ones: with id "email" on one input and name "EMAIL" on
// another, looking up "Email" finds two loose matches and fails 'ambiguous'; an empty name fails
// 'notfound'.
QString browserScriptSource()
{
    // Each posted name and value has its line breaks made CRLF, is turned into the form's charset
    // bytes, then percent-encoded, with spaces as '+' and only letters, digits and *-._ kept. In a
    // UTF-8 form "é ü" becomes %C3%A9+%C3%BC. A windows-1252 form maps € to byte 0x80, sent as
    // %80, and writes a character it cannot hold as a numeric reference: Ω becomes &#937;, sent as
    // %26%23937%3B. text/plain bodies skip the percent step and end each entry with CRLF; a file
    // entry sends only its file name.
    return QString::fromUtf8(kScript);
}

} // namespace qm::detail
