#pragma once

#include <cstdint>

namespace lucor {

enum ResultCode
{
    RESULT_OK = 0,
    RESULT_FAILED = 1,
    RESULT_TIMEOUT = 2
};

enum TransactionState
{
    TRANSACTION_STATE_IDLE = 0,
    TRANSACTION_STATE_RUNNING = 1,
    TRANSACTION_STATE_DONE = 2
};

// Transaction types are bit values.
typedef int Transaction;
enum TransactionType
{
    TRANSACTION_READ_ALL = 1,
    TRANSACTION_READ_PARAMS = 2,
    TRANSACTION_READ_STATUS = 4,
    TRANSACTION_READ_LIGHTHEAD = 8,
    TRANSACTION_WRITE_PARAMS = 16,
    TRANSACTION_RAW_SEND = 32,
    TRANSACTION_READ_TRIGGER_ACTIVE = 64,
    TRANSACTION_WRITE_TRIGGER_ACTIVE = 128
};

// One of the types above: a single bit from 1 to 128.
constexpr bool IsTransactionType(int type)
{
    return type >= TRANSACTION_READ_ALL && type <= TRANSACTION_WRITE_TRIGGER_ACTIVE && (type & (type - 1)) == 0;
}

enum ConnectionType
{
    CONNECTION_SERIAL = 1,
    CONNECTION_NETWORK = 4,
    CONNECTION_NETWORK_MASK = 0x1C
};

enum RunningMode
{
    RUNNING_MODE_OFF = 1,
    RUNNING_MODE_EXTERNAL_TRIGGER = 2,
    RUNNING_MODE_CONTINUOUS = 4,
    RUNNING_MODE_SOFTWARE_TRIGGER = 8,
    RUNNING_MODE_EXTERNAL_SWITCH = 16,
    RUNNING_MODE_INTERNAL_TRIGGER = 64
};

constexpr double DEFAULT_OPERATION_TIMEOUT = 10.0;
constexpr double FALLBACK_OPERATION_TIMEOUT = 3.0;
constexpr int PROCESS_TIMER_INTERVAL = 50;  // ms
constexpr double PROCESS_STEP_TIME = 0.05;  // s

// The controllers' datagram port, and the local port the search and the
// group broadcast send from.
constexpr uint16_t CONTROLLER_UDP_PORT = 30311;
constexpr uint16_t SEARCH_LOCAL_UDP_PORT = 30310;
// A controller's answer fits one Ethernet frame: 1500 bytes less the IPv4
// and UDP headers. A longer datagram is no answer.
constexpr int LONGEST_ANSWER_DATAGRAM = 1472;
// The text protocol of a network controller.
constexpr uint16_t CONTROLLER_TCP_PORT = 30313;
// The one network controller model the search lists and the group broadcast
// addresses.
constexpr const char* NETWORK_CONTROLLER_MODEL = "VANT-NWLU4";
// The model families a search may name; "*" stands for all of them.
constexpr const char* SUPPORTED_CONTROLLERS = "LU1,LU6,NWLUX,PWLUX";

} // namespace lucor
