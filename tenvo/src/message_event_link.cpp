/*
 * Gives the message commands three plain functions that reach one event manager through a shared
 * pointer. Installing null clears the pointer and removes the link; with a null pointer the
 * functions answer 0 or do nothing.
 */
#include "message_event_link.h"

#include "event/event_manager.h"
#include "script/script_command_message.h"

namespace tenvo {
namespace {

event::Manager* g_events = nullptr;

uint32_t EventKind() {
  const event::Manager* events = g_events;
  return events != nullptr ? events->GetKind() : 0;
}

void ComputeSpeakerOrder() {
  if (g_events != nullptr) g_events->ComputeSpeakerOrder();
}

void AddCreatedChara(chara::Actor* chara) {
  event::Manager* events = g_events;
  // A full list, or a character already in it, leaves the manager unchanged.
  if (events == nullptr || chara == nullptr || events->GetCreatedCount() >= event::Manager::kMaxCreatedCharas) return;
  for (uint32_t i = 0; i < events->GetCreatedCount(); ++i) {
    if (events->GetCreatedChara(i) == chara) return;
  }
  events->AddCreatedChara(chara);
}

constexpr script::MessageEventLink kLink = {EventKind, ComputeSpeakerOrder, AddCreatedChara};

}  // namespace

void InstallMessageEventLink(event::Manager* events) {
  g_events = events;
  script::CommandMes::InstallEventLink(events != nullptr ? &kLink : nullptr);
}

}  // namespace tenvo
