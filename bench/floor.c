// SPDX-License-Identifier: MIT
/*
 * The floor of polling cost: the smallest program that does the poll's
 * essential work on the same simulated line. Once a second it sends the
 * block-0 read (01 03 00 00 00 00 CA 45) and reads the 24-byte reply.
 *
 *   floor DEVICE          sends, sleeps in poll() through a 400 ms reply
 *                         window without watching the line (as the tool's
 *                         block reads do), reads what is waiting
 *   floor --watch DEVICE  sends and waits in poll() on the line, with VMIN 24
 *                         so that poll() returns only once the whole reply
 *                         is in; the driver still wakes the waiting process
 *                         for every byte that arrives
 *
 * Raw 9600 8N2 through termios. Runs until SIGTERM or SIGINT, then prints
 * "requests N good G" to standard error.
 */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { kReplyLength = 24, kPeriodMs = 1000, kWindowMs = 400 };

static volatile sig_atomic_t g_stop;

static void on_signal(int sig)
{
    (void)sig;
    g_stop = 1;
}

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* Milliseconds from now to `until`, rounded up so that poll() never returns early. */
static int ms_until(long long until)
{
    const long long left = until - now_ns();
    return left <= 0 ? 0 : (int)((left + 999999) / 1000000);
}

/* Modbus CRC-16 (polynomial A001, initial FFFF); the controller sends it high byte first. */
static int reply_good(const unsigned char *p, int n)
{
    if (n != kReplyLength)
        return 0;
    unsigned crc = 0xFFFF;
    for (int i = 0; i < n - 2; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return p[n - 2] == (crc >> 8) && p[n - 1] == (crc & 0xFF);
}

/* Sleeps until `until` on the monotonic clock, watching nothing. */
static void sleep_until(long long until)
{
    int ms;
    while (!g_stop && (ms = ms_until(until)) > 0)
        poll(NULL, 0, ms);
}

int main(int argc, char **argv)
{
    const int watch = argc == 3 && strcmp(argv[1], "--watch") == 0;
    if (argc != 2 + watch) {
        fprintf(stderr, "usage: %s [--watch] DEVICE\n", argv[0]);
        return 2;
    }
    const char *device = argv[argc - 1];
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "%s: %s\n", device, strerror(errno));
        return 1;
    }
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        perror("tcgetattr");
        return 1;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag |= CLOCAL | CREAD | CSTOPB;
    t.c_cflag &= ~(PARENB | CRTSCTS);
    t.c_cc[VMIN] = watch ? kReplyLength : 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        perror("tcsetattr");
        return 1;
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);

    static const unsigned char request[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x45};
    unsigned char reply[256];
    long requests = 0, good = 0;
    long long next = now_ns();
    while (!g_stop) {
        tcflush(fd, TCIFLUSH);
        if (write(fd, request, sizeof request) == (ssize_t)sizeof request)
            ++requests;
        const long long sent = now_ns();
        int have = 0;
        if (watch) {
            while (!g_stop && have < kReplyLength) {
                const int left = ms_until(sent + kWindowMs * 1000000LL);
                if (left <= 0)
                    break;
                struct pollfd p = {fd, POLLIN, 0};
                const int r = poll(&p, 1, left);
                if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                    return 1;
                if (r > 0) {
                    const ssize_t n = read(fd, reply + have, sizeof reply - (size_t)have);
                    if (n > 0)
                        have += (int)n;
                }
            }
        } else {
            sleep_until(sent + kWindowMs * 1000000LL);
            const ssize_t n = read(fd, reply, sizeof reply);
            have = n > 0 ? (int)n : 0;
        }
        good += reply_good(reply, have);
        next += kPeriodMs * 1000000LL;
        sleep_until(next);
    }
    fprintf(stderr, "requests %ld good %ld\n", requests, good);
    return 0;
}
