#!/usr/bin/env python3
"""Lists the lengths of the C++ functions defined in the given files or folders.

    scripts/function_lengths.py [--max N] PATH...

Prints "length file:line name" for every function body (free functions,
member functions, those defined inside a class), longest first. A length
counts the lines from the signature's first line to the closing brace.
With --max N only the longer functions are printed, and the exit status is 1
when there is any, so that a check can keep functions short.

It reads the code with a brace counter that knows comments, string and
character literals (raw strings too), not with a compiler: good enough for
this code base's Google-style sources.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cc", ".h", ".cpp", ".hpp")
# Braces opened after these words hold declarations, not a body.
SCOPE_WORDS = re.compile(r"\b(namespace|class|struct|union|enum)\b")
NAME = re.compile(r"(~?[A-Za-z_][\w:<>~]*(?:operator\s*\S+?)?)\s*\($")


def strip_code(text):
    """Returns text with comments and literals blanked, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (
                i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                or text[i - 1] in "8uUL"):
            k = text.find("(", i + 2)
            delimiter = ")" + text[i + 2:k] + '"'
            j = text.find(delimiter, k)
            j = n if j < 0 else j + len(delimiter)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            word = re.search(r"[\w.]*$", text[max(0, i - 64):i]).group()
            if c == "'" and word[:1].isdigit():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1 if j < n and text[j] == c else j, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            # Preprocessor lines, with their continuations.
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0:
                    j = n
                    break
                if text[j - 1] != "\\":
                    break
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(head):
    """The name of the function whose signature is head, or None."""
    if SCOPE_WORDS.search(head) and not re.search(r"\)\s*[^()]*$", head):
        return None
    if head.rstrip().endswith("=") or not head.strip():
        return None
    # Drop a constructor's initializer list and trailing qualifiers.
    depth = 0
    close = -1
    for k, ch in enumerate(head):
        if ch == "(":
            if depth == 0 and close < 0:
                start = k
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0 and close < 0:
                close = k
    if close < 0:
        return None
    if "=" in head[:start] and "operator" not in head[:start]:
        return None  # an initializer such as "auto f = [](...) {"
    match = NAME.search(head[:start + 1])
    if not match:
        return None
    name = match.group(1)
    if name in ("if", "for", "while", "switch", "catch", "return"):
        return None
    return name


def functions(path):
    """Yields (first line, last line, name) of each function body in path."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    # Each open brace: whether it opened a function body, and where.
    stack = []
    statement_start = 0
    in_function = 0
    for i, ch in enumerate(code):
        if ch == "{":
            if in_function:
                stack.append(None)
                continue
            head = code[statement_start:i]
            name = function_name(" ".join(head.split()))
            if name:
                offset = len(head) - len(head.lstrip())
                stack.append((statement_start + offset, name))
                in_function += 1
            else:
                stack.append(None)
            statement_start = i + 1
        elif ch == "}":
            opened = stack.pop() if stack else None
            if opened:
                in_function -= 1
                first = code.count("\n", 0, opened[0]) + 1
                last = code.count("\n", 0, i) + 1
                yield first, last, opened[1]
            if not in_function:
                statement_start = i + 1
        elif ch == ";" and not in_function:
            statement_start = i + 1
        elif ch == ":" and not in_function:
            # Access labels ("public:") end a statement inside a class.
            head = code[statement_start:i]
            if re.fullmatch(r"\s*(public|private|protected)\s*", head):
                statement_start = i + 1


def sources(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(root, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max", type=int, default=0,
                        help="print only functions longer than this")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    found = []
    for path in sources(args.paths):
        for first, last, name in functions(path):
            length = last - first + 1
            if length > args.max:
                found.append((length, path, first, name))
    found.sort(key=lambda f: (-f[0], f[1], f[2]))
    for length, path, first, name in found:
        print(f"{length:5d} {path}:{first} {name}")
    return 1 if args.max and found else 0


if __name__ == "__main__":
    sys.exit(main())
