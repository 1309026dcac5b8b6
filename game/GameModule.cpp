// The game's components register themselves from their own sources; this file keeps the library non-empty
// while the game is being assembled.
namespace game {
int moduleAnchor = 0;
}
