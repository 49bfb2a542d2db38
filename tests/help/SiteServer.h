/*
 * Answers HTTP requests on a loopback port from a background thread, so tests can run the real
 * network client against scripted replies. The constructor binds the port and starts the thread,
 * which takes one connection at a time: it reads the request, records it, asks the handler for a
 * response and writes that out. A silent connection therefore holds up the next one until its
 * client hangs up or the server is destroyed. The handler runs on the server's thread, while the
 * test reads a locked copy of the requests and an atomic count.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <vector>

// A real HTTP server on 127.0.0.1 for the network tests: it records every request as it arrived
// and answers each with what the test's handler says, including answers that misbehave.
class SiteServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, body;
        // The header lines exactly as sent, without the request line.
        juce::StringArray headerLines;

        // Names match without regard to case and the first match wins. Only the first colon splits
        // the line, so "Host: a:80" gives "a:80". A missing header and an empty one both give an
        // empty string.
        juce::String header (const juce::String& name) const
        {
            for (const auto& line : headerLines)
                if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                    return line.fromFirstOccurrenceOf (":", false, false).trim();
            return {};
        }
    };

    struct Response
    {
        enum class Mode
        {
            normal,
            drop,   // closes the connection without a word
            silent, // accepts and never answers
            huge    // announces and streams a megabyte
        };
        Response (int statusCode = 200, juce::String text = {}, juce::StringArray headers = {},
                  Mode how = Mode::normal)
            : status (statusCode), body (std::move (text)), extraHeaders (std::move (headers)), mode (how)
        {
        }

        int status;
        juce::String body;
        juce::StringArray extraHeaders;
        // With drop and silent the other fields go unused; huge sends the status and the extra
        // headers but its own body.
        Mode mode;
    };

    explicit SiteServer (std::function<Response (const Request&)> handlerToUse)
        : juce::Thread ("test site"), handler (std::move (handlerToUse))
    {
        // A client that hangs up mid-answer must not end the test run.
        std::signal (SIGPIPE, SIG_IGN);
        // Port 0 lets the system choose a free one, so several servers can run side by side.
        // Listening starts before the thread does, so root() is valid once the constructor
        // returns.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~SiteServer() override
    {
        // The flag comes first so that every polling loop ends at its next 100 ms slice. The
        // thread has to be finished before the handler, the mutex and the list it uses are
        // destroyed.
        signalThreadShouldExit();
        listener.close();
        stopThread (20000);
    }

    juce::String root() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    int port() const { return listener.getBoundPort(); }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    // Connections that ended (answered, dropped, or given up by the client).
    int finishedConnections() const { return finished; }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            // Short waits keep the thread able to notice the exit flag; a timeout and an error
            // both lead back to it.
            if (listener.waitUntilReady (true, 100) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
            // Counted just before the client socket is destroyed at the end of this pass.
            ++finished;
        }
    }

    // Returns false when the client closes, or the server stops, before the headers are complete.
    // A body that is cut short still counts as a request, with the bytes that arrived.
    bool readRequest (juce::StreamingSocket& client, Request& request)
    {
        juce::MemoryBlock data;
        char buffer[4096];
        int headerEnd = -1;
        while (headerEnd < 0 && !threadShouldExit())
        {
            if (client.waitUntilReady (true, 100) != 1)
                continue;
            // The false asks for whatever is there now; true would block until the whole buffer
            // was full.
            const auto got = client.read (buffer, sizeof (buffer), false);
            if (got <= 0)
                return false;
            data.append (buffer, (size_t)got);
            // Searches everything received so far, since the blank line may be split between two
            // reads.
            headerEnd = data.toString().indexOf ("\r\n\r\n");
        }
        if (headerEnd < 0)
            return false;
        const auto text = juce::String::fromUTF8 ((const char*)data.getData(), (int)data.getSize());
        // Each character of "\r\n" is a separator by itself, so every line end leaves an empty
        // token to remove.
        auto lines = juce::StringArray::fromTokens (text.substring (0, headerEnd), "\r\n", "");
        lines.removeEmptyStrings();
        request.method = lines[0].upToFirstOccurrenceOf (" ", false, false);
        request.path =
            lines[0].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        lines.remove (0);
        request.headerLines = lines;
        // Needs headerLines to be set already. Without the header the length is 0 and no body is
        // awaited.
        const auto length = request.header ("Content-Length").getIntValue();
        if (request.header ("Expect").equalsIgnoreCase ("100-continue"))
            write (client, "HTTP/1.1 100 Continue\r\n\r\n");
        // The header block is ASCII, so its length in bytes is its length in characters.
        juce::MemoryBlock body (static_cast<const char*> (data.getData()) + headerEnd + 4,
                                data.getSize() - (size_t)headerEnd - 4);
        // The first reads may have brought part of the body: with headerEnd at 100 and 150 bytes
        // received, 46 are already here.
        while ((int)body.getSize() < length && !threadShouldExit())
        {
            if (client.waitUntilReady (true, 100) != 1)
                continue;
            const auto got = client.read (buffer, sizeof (buffer), false);
            if (got <= 0)
                break;
            body.append (buffer, (size_t)got);
        }
        request.body = juce::String::fromUTF8 ((const char*)body.getData(), (int)body.getSize());
        return true;
    }

    static bool write (juce::StreamingSocket& client, const juce::String& text)
    {
        return client.write (text.toRawUTF8(), (int)text.getNumBytesAsUTF8()) > 0;
    }

    void serve (juce::StreamingSocket& client)
    {
        Request request;
        if (!readRequest (client, request))
            return;
        {
            // The lock is released before the handler is called, so a handler may itself ask for
            // requests().
            const std::lock_guard<std::mutex> lock (mutex);
            received.push_back (request);
        }
        const auto response = handler (request);
        using Mode = Response::Mode;
        if (response.mode == Mode::drop)
            return;
        if (response.mode == Mode::silent)
        {
            // Until the client gives up (its read sees the close) or the test ends.
            char byte;
            // Bytes that still arrive are thrown away; a read of 0 or less means the client has
            // closed.
            while (!threadShouldExit())
                if (client.waitUntilReady (true, 100) == 1 && client.read (&byte, 1, false) <= 0)
                    return;
            return;
        }
        juce::String head;
        head << "HTTP/1.1 " << response.status
             << " Test\r\nContent-Type: application/json\r\nConnection: close\r\n";
        for (const auto& line : response.extraHeaders)
            head << line << "\r\n";
        if (response.mode == Mode::huge)
        {
            // The announced 1048576 bytes are exactly the 16 chunks of 65536 sent below, unless
            // the client hangs up first.
            head << "Content-Length: " << (1 << 20) << "\r\n\r\n";
            write (client, head);
            const juce::String chunk = juce::String::repeatedString ("x", 65536);
            for (int i = 0; i < 16 && !threadShouldExit(); ++i)
                if (!write (client, chunk))
                    return;
            return;
        }
        // Counted in UTF-8 bytes, not characters, so that the client waits for exactly what is
        // sent.
        head << "Content-Length: " << (int)response.body.getNumBytesAsUTF8() << "\r\n\r\n";
        write (client, head + response.body);
    }

    std::function<Response (const Request&)> handler;
    juce::StreamingSocket listener;
    // Guards received; mutable so that the const requests() can lock it.
    mutable std::mutex mutex;
    std::vector<Request> received;
    std::atomic<int> finished{0};
};
