/* copylimit: the floor for building an image from a tree. One process copies every regular file of
 * TREE, in directory walk order, into one new file OUT through a single 262144-byte buffer with
 * read() and write(); nothing else (no layout, no directory records).
 *
 * usage: copylimit TREE OUT
 */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBufferBytes = 262144 };

static char buffer[kBufferBytes];
static int out = -1;

static int WriteAll(const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(out, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        data += w;
        n -= (size_t)w;
    }
    return 0;
}

static int CopyOne(const char* path, const struct stat* st, int type, struct FTW* ftw)
{
    (void)st;
    (void)ftw;
    if (type != FTW_F)
        return 0;
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fprintf(stderr, "copylimit: %s: %s\n", path, strerror(errno));
        return 1;
    }
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "copylimit: %s: %s\n", path, strerror(errno));
            close(in);
            return 1;
        }
        if (WriteAll(buffer, (size_t)n) != 0) {
            fprintf(stderr, "copylimit: write: %s\n", strerror(errno));
            close(in);
            return 1;
        }
    }
    close(in);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: copylimit TREE OUT\n");
        return 2;
    }
    out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        fprintf(stderr, "copylimit: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    const int walked = nftw(argv[1], CopyOne, 64, FTW_PHYS);
    if (close(out) != 0 || walked != 0) {
        if (walked < 0)
            fprintf(stderr, "copylimit: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    return 0;
}
