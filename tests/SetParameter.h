#pragma once

#include "processor/PluginProcessor.h"

/** Sets a parameter from its plain value (decibels, or the serial number) and tells the host, as
    the editor's controls and a host's automation do.
*/
inline void setParameter (QuillonAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
