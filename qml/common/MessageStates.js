.pragma library

// ChatRow::State: Sending, Sent, Delivered, Failed, Received.
var Sending = 0
var Sent = 1
var Delivered = 2
var Failed = 3
var Received = 4
