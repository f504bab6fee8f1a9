#!/usr/bin/env python3
"""Prints a UTF-8 text as a C++ string literal of its Shift-JIS bytes, for the editor's texts.

    tools/sjis-literal.py ' 現在の保有武器 (MAX.9) '
"""
import sys


def literal(text: str) -> str:
    out = []
    for b in text.encode("cp932"):
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    s = "".join(out)
    # Split after hex escapes followed by hex digits so the compiler does not extend them.
    fixed = []
    i = 0
    while i < len(s):
        fixed.append(s[i])
        if s[i] == "\\" and s[i + 1] == "x":
            fixed.append(s[i + 1:i + 4])
            i += 4
            if i < len(s) and s[i] in "0123456789abcdefABCDEF":
                fixed.append('" "')
            continue
        i += 1
    return '"' + "".join(fixed) + '"'


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(literal(arg), " // " + arg)
