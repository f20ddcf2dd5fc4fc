#include "file_manager_actions.h"

namespace platform {

FileManagerPlaces FileManagerPlaces::fromEnvironment() { return {}; }

FileManagerActions::FileManagerActions(FileManagerPlaces places) : m_places(std::move(places)) {}

std::vector<std::string> FileManagerActions::publish(const std::string&) { return {}; }
std::vector<std::string> FileManagerActions::withdraw() { return {}; }
bool FileManagerActions::allPublished(const std::string&) const { return true; }

} // namespace platform
