#pragma once

#include "MainHarness.h"
#include "engine/JackTestClient.h"

// The main component over an engine that a test starts on its own JACK client: the window goes
// first, then the engine, then the client, so nothing plays into a closed window or a gone port.
class MainJackTest : public MainComponentTest
{
protected:
    void TearDown() override
    {
        closeMain();
        if (engine != nullptr)
            engine->shutdown();
        client.reset();
        MainComponentTest::TearDown();
    }

    std::unique_ptr<tonvik::test::JackTestClient> client;
};
