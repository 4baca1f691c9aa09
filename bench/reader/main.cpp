// Reads each file named on the command line whole with read(), in the
// order given; with no names it does nothing (built a second time linked
// like torqueway, to show what the game's process start costs).

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static char buffer[1 << 16];
    int status = 0;
    for (int i = 1; i < argc; i++) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            status = 1;
            continue;
        }
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }
    return status;
}
