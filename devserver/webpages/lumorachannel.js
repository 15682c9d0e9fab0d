// A small client of the Qt WebChannel protocol, enough for the OA pages: it calls the
// methods of the objects the client publishes and hears their signals.
(function () {
    "use strict";
    var TYPE = {signal: 1, propertyUpdate: 2, init: 3, idle: 4, invokeMethod: 6,
                connectToSignal: 7, response: 10};

    function LumoraChannel(transport, ready) {
        var self = this;
        var nextId = 1;
        var pending = {};
        var handlers = {};
        self.objects = {};

        function send(message, answered) {
            message.id = nextId++;
            if (answered)
                pending[message.id] = answered;
            transport.send(JSON.stringify(message));
        }

        transport.onmessage = function (event) {
            var message = typeof event.data === "string" ? JSON.parse(event.data) : event.data;
            if (message.type === TYPE.response && pending[message.id]) {
                var answered = pending[message.id];
                delete pending[message.id];
                answered(message.data);
            } else if (message.type === TYPE.signal) {
                (handlers[message.object + "/" + message.signal] || []).forEach(function (h) {
                    h.apply(null, message.args || []);
                });
            } else if (message.type === TYPE.propertyUpdate) {
                transport.send(JSON.stringify({type: TYPE.idle}));
            }
        };

        function method(objectName, index) {
            return function () {
                var args = Array.prototype.slice.call(arguments);
                var answered = typeof args[args.length - 1] === "function" ? args.pop() : null;
                send({type: TYPE.invokeMethod, object: objectName, method: index, args: args},
                     answered);
            };
        }

        function signal(objectName, index) {
            return {
                connect: function (handler) {
                    var key = objectName + "/" + index;
                    if (!handlers[key]) {
                        handlers[key] = [];
                        send({type: TYPE.connectToSignal, object: objectName, signal: index});
                    }
                    handlers[key].push(handler);
                }
            };
        }

        send({type: TYPE.init}, function (data) {
            Object.keys(data).forEach(function (objectName) {
                var info = data[objectName];
                var object = {};
                (info.methods || []).forEach(function (entry) {
                    if (entry[0].indexOf("(") < 0)
                        object[entry[0]] = method(objectName, entry[1]);
                });
                (info.signals || []).forEach(function (entry) {
                    if (entry[0].indexOf("(") < 0)
                        object[entry[0]] = signal(objectName, entry[1]);
                });
                self.objects[objectName] = object;
            });
            transport.send(JSON.stringify({type: TYPE.idle}));
            ready(self);
        });
    }

    window.LumoraChannel = LumoraChannel;
})();
