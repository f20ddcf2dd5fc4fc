#!/usr/bin/env python3
"""Deterministic benchmark tree: TOP top folders, each with 10 folders holding 100 leaf
folders; every folder holds 10 empty files. TOP=20 gives 20,220 folders, TOP=100 101,100,
TOP=1000 1,011,000.

  make_tree.py ROOT TOP [--no-files]   create the tree below ROOT (ROOT must not exist)
  make_tree.py ROOT TOP --change       change about 5% of the leaf folders of an existing tree:
                                       every 60th leaf removed with its files, renamed (removed
                                       and added) or given a new subfolder
"""
import os
import shutil
import sys


WITH_FILES = True


def files(folder):
    if not WITH_FILES:
        return
    for f in range(10):
        open(os.path.join(folder, "f%d.txt" % f), "w").close()


def leaves(root, top):
    for i in range(top):
        for j in range(10):
            for k in range(100):
                yield os.path.join(root, "t%03d" % i, "m%d" % j, "l%02d" % k)


def create(root, top):
    os.makedirs(root)
    files(root)
    for i in range(top):
        t = os.path.join(root, "t%03d" % i)
        os.mkdir(t)
        files(t)
        for j in range(10):
            m = os.path.join(t, "m%d" % j)
            os.mkdir(m)
            files(m)
    for leaf in leaves(root, top):
        os.mkdir(leaf)
        files(leaf)


def change(root, top):
    removed = renamed = added = 0
    for n, leaf in enumerate(leaves(root, top)):
        if n % 60 == 0:
            shutil.rmtree(leaf)
            removed += 1
        elif n % 60 == 20:
            os.rename(leaf, leaf + "_renamed")
            renamed += 1
        elif n % 60 == 40:
            os.mkdir(os.path.join(leaf, "new"))
            files(os.path.join(leaf, "new"))
            added += 1
    print("changed: %d removed, %d renamed, %d added" % (removed, renamed, added))


if __name__ == "__main__":
    root, top = sys.argv[1], int(sys.argv[2])
    WITH_FILES = "--no-files" not in sys.argv[3:]
    if "--change" in sys.argv[3:]:
        change(root, top)
    else:
        create(root, top)
