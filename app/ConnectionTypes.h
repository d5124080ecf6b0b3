#pragma once

// Connection state of the link to the meter; stored as an int, only 1..4 are used.
enum TConnectionState : int {
    Connecting = 1,
    Disconnecting = 2,
    Connected = 3,
    Disconnected = 4,
};

// How the meter is reached; any other value is an undefined connection.
enum TConnectionKind : int {
    Serial = 1,
    Network = 2,
};
