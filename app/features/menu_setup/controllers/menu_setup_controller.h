#pragma once

namespace velmora {

class MenuSetupRepository;

// Registered for the menu setup screens; it holds no state of its own.
class MenuSetupController {
public:
    explicit MenuSetupController(MenuSetupRepository& repository)
        : m_repository(&repository) {}

private:
    [[maybe_unused]] MenuSetupRepository* m_repository;
};

} // namespace velmora
