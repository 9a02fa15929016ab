// Cell comments from the context menu: the comment editor (insert and
// edit), deleting the comments of the selection, showing a comment all the
// time or only while the mouse rests on its cell. Each change is one undo
// step. The grid shows a comment's text and a hyperlink's screen tip as the
// hint of the cell under the mouse, and keeps shown comments beside their
// cells.
#ifndef NUMIRA_APP_COMMENT_EDITOR_H_
#define NUMIRA_APP_COMMENT_EDITOR_H_

namespace numira {

class GridView;
class MainWindow;

// Opens the editor on the focused cell's comment, or on a new one, and
// stores the text.
void EditComment(MainWindow* window);
// Deletes the comments of every selected cell.
void DeleteComments(MainWindow* window);
// Shows the focused cell's comment all the time, or only as a hint.
void SetCommentShown(MainWindow* window, bool shown);

// Gives the grid its cell hints and the boxes of shown comments.
void InstallCommentView(GridView* grid);

}  // namespace numira

#endif  // NUMIRA_APP_COMMENT_EDITOR_H_
