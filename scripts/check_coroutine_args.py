#!/usr/bin/python3
"""Finds converting temporaries handed to coroutines.

GCC 12 mishandles a temporary that is converted into a by-value parameter of a coroutine (a lambda
turned into a std::function, a conditional expression of class type, a QString built from a
literal): it may destroy it twice or build both arms of a conditional. The rule of this code base:
a by-value parameter of class type of a coroutine receives a named value (optionally std::move'd)
or a prvalue of exactly the parameter's type that is not a conditional expression.

Usage: check_coroutine_args.py BUILD_DIR [FILE...]
Reads BUILD_DIR/compile_commands.json; with FILEs, checks only those (a planted example in the
tests), otherwise every source of src/ whose text names a coroutine type. Exits 1 on a finding.
"""
import json
import os
import re
import sys
from concurrent.futures import ProcessPoolExecutor

import clang.cindex as ci

CORO_RESULT = re.compile(r"^(const\s+)?QCoro::(Task|Generator|AsyncGenerator)\b")
CORO_TEXT = re.compile(r"co_await|co_return|QCoro::")


_LIB_SET = False


def _lib():
    global _LIB_SET
    if _LIB_SET or ci.Config.loaded:
        return
    _LIB_SET = True
    for path in ("/usr/lib/llvm-14/lib/libclang.so.1", "/usr/lib/llvm-14/lib/libclang-14.so.1"):
        if os.path.exists(path):
            ci.Config.set_library_file(path)
            return


def _args_of(entry):
    args = entry.get("arguments")
    if args is None:
        import shlex
        args = shlex.split(entry["command"])
    out = []
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = a == "-o"
            continue
        if a == entry["file"] or a.endswith((".cpp", ".cc")):
            continue
        if a.startswith(("-fcoroutines", "-fconcepts-diagnostics", "-fno-fat-lto", "-flto")):
            continue
        out.append(a)
    # GCC's own include folder for its intrinsics is not clang's: let clang use its own.
    return out + ["-Wno-everything", "-resource-dir", "/usr/lib/llvm-14/lib/clang/14.0.6"]


def _same_extent(a, b):
    ea, eb = a.extent, b.extent
    return (ea.start.offset, ea.end.offset) == (eb.start.offset, eb.end.offset)


def _strip(expr):
    """The expression as written, below implicit conversions, materialisations and the constructor
    calls that a conversion adds (those span exactly the text of their one argument)."""
    while True:
        kids = [k for k in expr.get_children()]
        if expr.kind in (ci.CursorKind.UNEXPOSED_EXPR, ci.CursorKind.PAREN_EXPR) and len(kids) == 1:
            expr = kids[0]
            continue
        if (expr.kind == ci.CursorKind.CALL_EXPR and expr.referenced is not None
                and expr.referenced.kind == ci.CursorKind.CONSTRUCTOR and len(kids) == 1
                and _same_extent(expr, kids[0])):
            expr = kids[0]
            continue
        return expr


def _bare(t):
    t = t.get_canonical()
    return re.sub(r"^const\s+|\s+const$", "", t.spelling).strip()


def _is_move_of(expr, ptype):
    """std::move(x) or std::as_const(x) of a value of the parameter's own type."""
    if expr.kind == ci.CursorKind.CALL_EXPR and expr.spelling in ("move", "as_const"):
        args = list(expr.get_arguments())
        return len(args) == 1 and _bare(_strip(args[0]).type) == _bare(ptype)
    return False


def _contains_conditional(expr):
    e = _strip(expr)
    return e.kind == ci.CursorKind.CONDITIONAL_OPERATOR


def check_file(job):
    path, args, root = job
    _lib()
    index = ci.Index.create()
    try:
        tu = index.parse(path, args=args, options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES * 0)
    except ci.TranslationUnitLoadError as e:
        return [f"{path}: cannot parse ({e})"]
    findings = []
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        # A file clang cannot read whole would hide its calls: say so rather than pass it.
        d = errors[0]
        return [f"{os.path.relpath(path, root)}: not checked, clang reports {len(errors)} errors "
                f"(first: {d.location.file}:{d.location.line}: {d.spelling})"]

    def walk(node):
        for child in node.get_children():
            loc = child.location
            if loc.file is None or os.path.realpath(loc.file.name) != path:
                # Only the file itself; headers are checked through their own sources.
                if child.kind not in (ci.CursorKind.NAMESPACE, ci.CursorKind.UNEXPOSED_DECL):
                    continue
            if child.kind == ci.CursorKind.CALL_EXPR:
                inspect(child)
            walk(child)

    def inspect(call):
        fn = call.referenced
        if fn is None or fn.kind not in (ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CXX_METHOD,
                                         ci.CursorKind.FUNCTION_TEMPLATE):
            return
        result = fn.result_type.get_canonical().spelling if fn.result_type else ""
        if not CORO_RESULT.match(result) and not CORO_RESULT.match(fn.result_type.spelling):
            return
        params = list(fn.get_arguments())
        args = list(call.get_arguments())
        # An overloaded call operator (a coroutine lambda called by name) lists its object first.
        if fn.spelling.startswith("operator") and len(args) == len(params) + 1:
            args = args[1:]
        for i, arg in enumerate(args):
            if i >= len(params):
                break
            ptype = params[i].type.get_canonical()
            if ptype.kind != ci.TypeKind.RECORD and ptype.kind != ci.TypeKind.ELABORATED:
                continue
            inner = _strip(arg)
            why = None
            if _contains_conditional(arg):
                why = "a conditional expression"
            elif inner.kind == ci.CursorKind.LAMBDA_EXPR:
                why = "a lambda converted"
            elif _bare(inner.type) != _bare(ptype) and not _is_move_of(inner, ptype):
                why = f"a {inner.type.spelling or 'value'} converted"
            if why:
                l = arg.location
                rel = os.path.relpath(path, root)
                findings.append(f"{rel}:{l.line}:{l.column}: {why} to {params[i].type.spelling} "
                                f"'{params[i].spelling}' of coroutine {fn.spelling}(): name it first")

    walk(tu.cursor)
    return findings


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(build, "compile_commands.json")) as f:
        db = {os.path.realpath(e["file"]): e for e in json.load(f)}
    if len(sys.argv) > 2:
        files = [os.path.realpath(p) for p in sys.argv[2:]]
        any_entry = next(e for p, e in db.items() if "/src/app/" in p)
    else:
        files = []
        for p in sorted(db):
            if "/src/app/" not in p or "_autogen" in p or not p.endswith(".cpp"):
                continue
            with open(p, encoding="utf-8", errors="replace") as f:
                if CORO_TEXT.search(f.read()):
                    files.append(p)
        any_entry = None
    jobs = [(p, _args_of(db.get(p, any_entry)), root) for p in files]
    findings = []
    with ProcessPoolExecutor(max_workers=os.cpu_count()) as pool:
        for res in pool.map(check_file, jobs):
            findings.extend(res)
    findings = list(dict.fromkeys(findings))  # a co_await names its operand more than once
    for line in findings:
        print(line)
    print(f"checked {len(files)} files, {len(findings)} converting temporaries at coroutine calls")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
