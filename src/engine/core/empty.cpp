// keeps sf_game non-empty before the game has sources
