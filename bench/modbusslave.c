// SPDX-License-Identifier: MIT
/*
 * A standard Modbus RTU slave for the bench's comparison with mbpoll: slave 1
 * with 16 holding registers, on DEVICE at 9600 8N2, answering with libmodbus
 * until SIGTERM or SIGINT. It is the "other device" a general Modbus tool
 * polls; it is never used against our controller's protocol.
 *
 *   modbusslave DEVICE
 */
#include <modbus.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>

static volatile sig_atomic_t g_stop;

static void on_signal(int sig)
{
    (void)sig;
    g_stop = 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: modbusslave DEVICE\n");
        return 2;
    }
    struct sigaction action = {0};
    action.sa_handler = on_signal;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    modbus_t *ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 2);
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 16, 0);
    if (!ctx || !map || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "modbusslave: %s\n", modbus_strerror(errno));
        return 1;
    }
    for (int i = 0; i < 16; ++i)
        map->tab_registers[i] = (uint16_t)(230 + i);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!g_stop) {
        const int n = modbus_receive(ctx, query);
        if (n > 0)
            modbus_reply(ctx, query, n, map);
        else if (n < 0 && errno != EINTR && errno != ETIMEDOUT && errno != EMBBADCRC)
            break;
    }
    modbus_mapping_free(map);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
