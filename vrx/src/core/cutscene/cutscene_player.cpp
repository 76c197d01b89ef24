#include "core/cutscene/cutscene_player.h"

#include "core/vrx_memory.h"

namespace vrx::cutscene {

void* Player::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Player::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

void Player::Update(float) {}

void Player::Stop() {}

}  // namespace vrx::cutscene
