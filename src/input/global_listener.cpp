/*
 * Builds the gesture pipeline from its last stage to its first, so each queue has a consumer
 * before anything feeds it. Shutdown runs the other way, so each stage has stopped producing
 * before the next one is joined.
 */
#include "input/global_listener.h"

#include <stdexcept>
#include <system_error>

namespace vortixa::input {

GlobalListener::GlobalListener(GlobalListenerSetup setup) {
    try {
        m_worker = gesture::start_recognition_worker(m_strokes, setup.recognition);
    } catch (const std::system_error&) {
        throw std::runtime_error("could not start gesture recognition worker");
    }
    try {
        m_dispatcher = start_capture_dispatcher(
            m_captures, DispatcherPorts{setup.debug_log, setup.show_trail, setup.progress, *m_strokes, m_counter});
    } catch (const std::system_error&) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread terminates the process. Closing the strokes lets the worker end so it can be
        // joined.
        m_strokes->close();
        m_worker.join();
        throw std::runtime_error("could not start gesture dispatcher");
    }
    try {
        // setup dies with the constructor, so the thread keeps copies and the address of the
        // external source.
        m_listener = std::jthread([source = &setup.source, context = setup.capture_context, captures = m_captures,
                                   report = setup.report](std::stop_token stop) {
            run_mouse_listener(
                *source, [&] { return make_mouse_callback(context, captures); }, report, stop);
        });
    } catch (const std::system_error&) {
        throw std::runtime_error("failed to spawn thread");
    }
}

GlobalListener::~GlobalListener() {
    if (m_listener.joinable()) {
        m_listener.request_stop();
        m_listener.join();
    }
    m_captures->close();
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    m_strokes->close();
    if (m_worker.joinable())
        m_worker.join();
}

std::unique_ptr<GlobalListener> start_global_listener(GlobalListenerSetup setup) {
    return std::make_unique<GlobalListener>(std::move(setup));
}

}  // namespace vortixa::input
