#!/usr/bin/env python3
"""The layer check on small fixture trees: what it accepts and what it refuses."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")

LAYERS = "# Layers\n\n```layers\nbase\nleft right\ntop\n```\n"


def run_check(files, readme=LAYERS):
    with tempfile.TemporaryDirectory() as src:
        if readme is not None:
            with open(os.path.join(src, "README.md"), "w") as f:
                f.write(readme)
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        # (case, files, expected exit status, text the output must hold)
        cases = [
            ("downwards and within a folder", {
                "base/A.h": "#pragma once\n",
                "left/B.h": '#include "base/A.h"\n#include "B2.h"\n#include <vector>\n',
                "left/B2.h": "#pragma once\n",
                "top/C.cpp": '#include "left/B.h"\n#include "right/D.h"\n#include "base/A.h"\n',
                "right/D.h": '#include "base/A.h"\n',
            }, 0, "every include runs downwards"),
            ("generated data from the lowest layer", {"base/A.cpp": "#include <BinaryData.h>\n"}, 0,
             "every include runs downwards"),
            ("upwards", {"base/A.cpp": '#include "top/C.h"\n', "top/C.h": ""}, 1,
             'base/A.cpp:1: "top/C.h" reaches up from \'base\' to \'top\''),
            ("upwards from a subfolder, after other lines", {
                "left/deep/B.cpp": '// note\n#include "left/B.h"\n  #  include "top/C.h"\n', "top/C.h": ""}, 1,
             'left/deep/B.cpp:3: "top/C.h" reaches up'),
            ("between siblings", {"left/B.cpp": '#include "right/D.h"\n'}, 1, "sibling layer 'right'"),
            ("a folder outside the list", {"extra/E.cpp": "\n"}, 1, "folder 'extra' is not in the layer list"),
            ("an include into an unknown folder", {"top/C.cpp": '#include "nowhere/X.h"\n'}, 1, "is in no layer"),
            ("climbing out", {"top/C.cpp": '#include "../base/A.h"\n'}, 1, "climbs out"),
            ("a file outside every folder", {"Loose.cpp": "\n"}, 1, "outside every layer folder"),
        ]
        for name, files, status, text in cases:
            with self.subTest(name):
                code, out = run_check(files)
                self.assertEqual(code, status, out)
                self.assertIn(text, out)

    def test_missing_layer_list_is_an_error(self):
        code, out = run_check({"base/A.h": ""}, readme=None)
        self.assertNotEqual(code, 0)
        self.assertIn("cannot read", out)
        code, out = run_check({"base/A.h": ""}, readme="# no block here\n")
        self.assertNotEqual(code, 0)
        self.assertIn("no ```layers block", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
