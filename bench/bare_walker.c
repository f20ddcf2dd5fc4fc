/* The limit a folder-only mirror can reach: the fewest system calls that mirror the folders of
 * SOURCE into DEST (removing DEST's folders that SOURCE lacks, with their contents, then
 * creating the folders DEST lacks). It works relative to open folders (openat, getdents64,
 * mkdirat, unlinkat), asks the kernel for no attributes beyond the listing's entry kinds, and
 * does not list a folder it has just created. Used by bench/run_bench.sh as a yardstick.
 *
 *   bare_walker [--no-clean] SOURCE DEST
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct names {
    char** items;
    size_t count;
    size_t capacity;
};

static void add(struct names* n, const char* name) {
    if (n->count == n->capacity) {
        n->capacity = n->capacity ? n->capacity * 2 : 16;
        n->items = realloc(n->items, n->capacity * sizeof *n->items);
        if (!n->items) {
            perror("realloc");
            exit(1);
        }
    }
    n->items[n->count++] = strdup(name);
}

static void release(struct names* n) {
    for (size_t i = 0; i < n->count; ++i)
        free(n->items[i]);
    free(n->items);
}

static int byName(const void* a, const void* b) {
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static int dots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

/* The folder names (and, with files, the other names) of an open folder. */
static void list(int fd, struct names* folders, struct names* others) {
    char buffer[32768];
    for (;;) {
        long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            struct linux_dirent64* d = (struct linux_dirent64*)(buffer + at);
            at += d->d_reclen;
            if (dots(d->d_name))
                continue;
            if (d->d_type == DT_DIR)
                add(folders, d->d_name);
            else if (others)
                add(others, d->d_name);
        }
    }
}

static void removeTree(int parent, const char* name) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct names folders = {0}, files = {0};
        list(fd, &folders, &files);
        for (size_t i = 0; i < files.count; ++i)
            unlinkat(fd, files.items[i], 0);
        for (size_t i = 0; i < folders.count; ++i)
            removeTree(fd, folders.items[i]);
        release(&folders);
        release(&files);
        close(fd);
    }
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0)
        fprintf(stderr, "cannot remove %s: %s\n", name, strerror(errno));
}

static void mirror(int src, int dst, int dstIsNew, int clean) {
    struct names have = {0}, want = {0};
    list(src, &want, NULL);
    qsort(want.items, want.count, sizeof *want.items, byName);
    if (!dstIsNew) {
        list(dst, &have, NULL);
        qsort(have.items, have.count, sizeof *have.items, byName);
    }
    size_t h = 0;
    for (size_t w = 0; w <= want.count; ++w) {
        /* Folders of the destination that sort before the next wanted one are superfluous. */
        while (h < have.count && (w == want.count || strcmp(have.items[h], want.items[w]) < 0)) {
            if (clean)
                removeTree(dst, have.items[h]);
            ++h;
        }
        if (w == want.count)
            break;
        int isNew = 1;
        if (h < have.count && strcmp(have.items[h], want.items[w]) == 0) {
            isNew = 0;
            ++h;
        } else if (mkdirat(dst, want.items[w], 0777) != 0) {
            fprintf(stderr, "cannot create %s: %s\n", want.items[w], strerror(errno));
            continue;
        }
        int s = openat(src, want.items[w], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int d = openat(dst, want.items[w], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (s >= 0 && d >= 0)
            mirror(s, d, isNew, clean);
        if (s >= 0)
            close(s);
        if (d >= 0)
            close(d);
    }
    release(&have);
    release(&want);
}

int main(int argc, char** argv) {
    int clean = 1, first = 1;
    if (argc > 1 && strcmp(argv[1], "--no-clean") == 0) {
        clean = 0;
        first = 2;
    }
    if (argc - first != 2) {
        fprintf(stderr, "usage: bare_walker [--no-clean] SOURCE DEST\n");
        return 2;
    }
    mkdir(argv[first + 1], 0777);
    int src = open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int dst = open(argv[first + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (src < 0 || dst < 0) {
        perror("open");
        return 1;
    }
    mirror(src, dst, 0, clean);
    return 0;
}
